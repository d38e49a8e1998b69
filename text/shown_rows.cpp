#include "text/shown_rows.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "console/screen.h"
#include "text/line_report.h"

namespace {
constexpr std::size_t columns = Screen::columns;

/// Rows of glyphs written as the screen writes them: an item that does not fit the rest of
/// its row starts the next one; a full row is ended by the next glyph or by the line end.
class PlainRows {
 public:
  explicit PlainRows(std::string& out) : out_(out), rowStart_(out.size()) {}

  void item(std::string_view text) {
    if (used_ > 0 && used_ + text.size() > columns) endLine();
    while (!text.empty()) {
      if (used_ == columns) endLine();
      const std::size_t piece = std::min(columns - used_, text.size());
      out_.append(text.substr(0, piece));
      used_ += piece;
      text.remove_prefix(piece);
    }
  }
  void report(std::int16_t lineNumber, std::string_view tag) {
    Screen::NumberRoom room;
    item("Line");
    item(Screen::numberText(lineNumber, room));
    item(tag);
  }
  void endLine() {
    while (out_.size() > rowStart_ && out_.back() == ' ') out_.pop_back();  // trailing blanks
    out_ += '\n';
    rowStart_ = out_.size();
    used_ = 0;
  }

 private:
  std::string& out_;
  std::size_t rowStart_;  ///< where the current row begins in out_
  std::size_t used_ = 0;  ///< cells of the current row written
};
}  // namespace

// As the cleaning pass shows a line: the reports, then the layout's "- wrapped" and echo.
void appendShownRows(const PreparedLine& line, const PreparedBatch& batch, std::string& rows) {
  PlainRows out(rows);
  if (line.pruned) {
    out.report(line.number, tags::pruned);
    out.endLine();
  }
  if (line.deleted) {
    out.report(line.number, tags::deleted);
    out.endLine();
    return;
  }
  if (line.blank) out.report(line.number, tags::blank);  // the echo ends this row
  if (line.wrapped) {
    out.report(line.number, tags::wrapped);
    out.endLine();
  }
  out.item(batch.text(line.echo));
  out.endLine();
}
