#include "text/cleaning_pass.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/program_lines.h"
#include "console/console.h"
#include "devices/devices.h"
#include "text/line_layout.h"
#include "text/line_preparer.h"
#include "text/line_report.h"
#include "text/pass_settings.h"
#include "text/shown_rows.h"
#include "text/source_lines.h"

namespace {

/// One pass over the source: lines prepared (on a thread of their own where the source
/// allows it), then shown and sent in order on this one.
class CleaningPass {
 public:
  CleaningPass(Console& console, Devices& devices, const PassSettings& settings,
               std::int16_t minimumIndent, std::int16_t leftMargin)
      : console_(console),
        devices_(devices),
        writeFile_(settings.writeFile),
        printLines_(settings.printLines),
        preparer_(settings, minimumIndent, leftMargin) {}

  /// Reads and handles every line; true when Esc ended the pass.
  bool run() {
    return readSourceLinesAhead(console_, devices_.files, lines::passRead, line_, preparer_,
                                [this](const PreparedBatch& batch, const PreparedLine& line) {
                                  take(batch, line);
                                  return LineVerdict::more;
                                });
  }

 private:
  /// Rows that must follow a line whose rows are never built: the 24 rows of the scrolling
  /// area, and the one the first of them scrolled in from, which sets its blank cells.
  static constexpr std::size_t rowsShownAfterSkip = Screen::scrollRows + 1;

  /// Shows and sends one line. While no look at the display can come in between, a line of
  /// plain rows written at the bottom of the screen is sent at once and shown later, and
  /// only if its rows can still be seen then (see showWaiting).
  void take(const PreparedBatch& batch, const PreparedLine& line) {
    if (line.rows == 0 || !canWait() || !rowsTellable(line)) {
      showWaiting(batch);
      show(batch, line);
    } else {
      waiting_.push_back(&line);
      try {
        if (!line.deleted) send(batch, line);
      } catch (...) {
        showWaiting(batch);  // the screen as it stood when the sending failed
        throw;
      }
    }
    // The next look, the end of the batch (whose lines are gone with it) and every end of
    // the pass come with a true screen.
    if (console_.pollsBeforeLook() <= 0 || &line == &batch.lines.back()) showWaiting(batch);
  }

  /// True when lines may wait: the rows that leave the screen may pass unseen (nothing keeps
  /// them, or what keeps them takes their text), and the cursor stands where each plain line
  /// leaves it, at column 1 of row 24.
  bool canWait() const {
    if (!waiting_.empty()) return true;
    const Screen& screen = console_.screen();
    return screen.rowsMayPassUnseen() && screen.row() == Row(Screen::scrollRows) &&
           screen.column() == Column(1);
  }

  /// True when the rows of `line`, should they scroll off unseen, can be handed to what keeps
  /// the rows that leave the screen as their codes: not for an echo of UTF-8 clusters, which
  /// only the screen lays out cell by cell.
  bool rowsTellable(const PreparedLine& line) const {
    return !line.utf8Echo || !console_.screen().keepsRowsThatLeave();
  }

  /// Shows the waiting lines: those whose rows would scroll off under the rows of the lines
  /// behind them only count as scrolled (their rows, built once as text, go to what keeps
  /// them); the rest are shown.
  void showWaiting(const PreparedBatch& batch) {
    std::size_t shownFrom = waiting_.size();
    std::size_t rowsBehind = 0;
    while (shownFrom > 0 && rowsBehind < rowsShownAfterSkip) {
      rowsBehind += waiting_[--shownFrom]->rows;
    }
    std::uint64_t unseen = 0;
    const bool kept = console_.screen().keepsRowsThatLeave();
    unseenRows_.clear();
    for (std::size_t i = 0; i < shownFrom; ++i) {
      unseen += waiting_[i]->rows;
      if (kept) appendShownRows(*waiting_[i], batch, unseenRows_);
    }
    if (unseen > 0) console_.scrollUnseen(unseen, unseenRows_);
    for (std::size_t i = shownFrom; i < waiting_.size(); ++i) showOnScreen(batch, *waiting_[i]);
    waiting_.clear();
  }

  /// The reports, the echo and the output of one prepared line.
  void show(const PreparedBatch& batch, const PreparedLine& line) {
    showOnScreen(batch, line);
    if (!line.deleted) send(batch, line);
  }

  /// The reports and the echo of one prepared line.
  void showOnScreen(const PreparedBatch& batch, const PreparedLine& line) {
    if (line.pruned) showLineReport(console_, line.number, tags::pruned, colours::lightMagenta);
    if (line.deleted) {
      showLineReport(console_, line.number, tags::deleted, colours::yellow);
      return;
    }
    if (line.blank) {
      console_.setColour(colours::lightGrey);
      writeLineReport(console_, line.number, tags::blank);  // the echo ends this screen line
    }
    LineLayout::show(console_, line, batch);
  }

  /// Writes the output text to the destination, its line break that of the source's lines,
  /// and to the printer, which always takes carriage return and line feed; as the options ask.
  void send(const PreparedBatch& batch, const PreparedLine& line) {
    if (writeFile_) {
      atLine(lines::fileWrite,
             [&] { devices_.files.writeLine(destinationChannel, batch.text(line.output)); });
    }
    if (printLines_) {
      atLine(lines::printing, [&] { devices_.printer.printLine(batch.text(line.printed)); });
    }
  }

  Console& console_;
  Devices& devices_;
  bool writeFile_;
  bool printLines_;
  LinePreparer preparer_;
  Text line_;  ///< the room of a line that cannot be viewed where it lies
  std::vector<const PreparedLine*> waiting_;  ///< lines sent, not yet shown, of this batch
  std::string unseenRows_;  ///< the text of the rows that scroll off unseen, for what keeps them
};
}  // namespace

bool runCleaningPass(Console& console, Devices& devices, const PassSettings& settings,
                     std::int16_t minimumIndent, std::int16_t leftMargin) {
  {
    const LineScope step(lines::passOpen);
    // The survey decided the line ends and the encoding; the second read keeps them.
    devices.files.openForReading(sourceChannel, settings.sourceFile,
                                 fixedChoice(settings.lineEnds),
                                 fixedChoice(settings.rules.encoding));
    // A source replaced or changed since the survey read it would be cleaned by a margin
    // measured on other lines: nothing is written.
    if (settings.sourceRead && !(devices.files.version(sourceChannel) == *settings.sourceRead)) {
      raiseError(errors::pathFileAccessError);
    }
  }
  console.endLine();
  devices.printer.setRules(settings.rules.encoding, settings.rules.tabStops);
  if (settings.writeFile) {
    const LineScope step(lines::destinationOpen);
    devices.files.openForWriting(destinationChannel, settings.outputFile, settings.lineEnds);
    // The source's byte-order mark belongs to no line: it opens the destination as it did
    // the source.
    if (settings.byteOrderMark) devices.files.writeText(destinationChannel, byteOrderMark);
  }
  return CleaningPass(console, devices, settings, minimumIndent, leftMargin).run();
}
