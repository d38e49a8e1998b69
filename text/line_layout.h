#pragma once
// The layout of one kept line: form feeds to spaces, common indentation dropped, the margin
// put in front, and a line of 76 characters or more broken once. Worked out without the
// screen (prepare), then shown (show), so that the working out can run ahead of the showing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/line_end.h"
#include "base/bounded_text.h"
#include "text/layout_rules.h"
#include "text/prepared_line.h"
#include "text/text_rules.h"

class Console;

struct LayoutRequest {
  LineColumn leftMargin;      ///< where the output line's text begins
  Columns minimumIndent;  ///< the common indentation, dropped from every line
  std::int16_t lineNumber;
  Columns pruned{0};  ///< the leading columns the cleaning pass already removed
};

/// Which output texts a prepared line keeps: those its destinations take.
struct LayoutTargets {
  bool destination = true;                      ///< the destination file's form
  LineEndRule destinationEnds = LineEndRule::dos;  ///< how the destination's lines end
  bool printer = false;                         ///< the printer's form (CR LF in a broken line)
};

/// Lays out line after line, reusing its working buffers from one line to the next.
class LineLayout {
 public:
  /// A layout of lines read under `rules`.
  explicit LineLayout(const TextRules& rules = {}, Breaks breaks = Breaks::once)
      : rules_(rules), bytewise_(rules.bytewise()), breaks_(breaks) {}

  /// Works out the echo, the wrap and the output texts of `line` into `prepared`, its texts
  /// kept in `batch`. Error 5 (line 600, or 603 and 606 for a break) is kept as the batch's
  /// failure, with its line, not raised: it comes after the report and the echo. Returns
  /// the screen rows the "- wrapped" report and the echo take from column 1 (see
  /// PreparedLine::rows).
  std::uint16_t prepare(std::string_view line, const LayoutRequest& request, const LayoutTargets& targets,
               PreparedLine& prepared, PreparedBatch& batch);
  /// Writes the "- wrapped" report and the echo of `prepared`, then raises its layout error.
  static void show(Console& console, const PreparedLine& prepared, const PreparedBatch& batch);

  /// prepare and show of one line; returns its output text with CR LF in a broken line,
  /// valid until the next call.
  const Text& layOut(Console& console, std::string_view line, const LayoutRequest& request);

 private:
  /// The echo of `line` under rules other than one byte one column, kept in `batch` at
  /// `kept`; its measure into `measure`, the rows it takes on the screen into `rows`, whether
  /// it is shown as UTF-8 into `prepared`. Out of line, so that the way of code page 437
  /// stays as short as it was.
  [[gnu::noinline]] std::string_view echoOfUnits(std::string_view line,
                                                 const LayoutRequest& request,
                                                 PreparedBatch& batch, BatchTextHandle& kept,
                                                 LineMeasure& measure, std::size_t& rows,
                                                 PreparedLine& prepared);

  TextRules rules_;
  bool bytewise_;  ///< one byte one column: the way of code page 437 without tab stops
  Breaks breaks_;
  std::vector<std::size_t> joints_;  ///< where a line broken more than once is broken
  std::string echo_;
  std::string output_;
  PreparedBatch batch_;  ///< layOut's one line
  Text outputText_;
};

/// Lays out one line with buffers of its own; see LineLayout::layOut.
Text layOutLine(Console& console, const Text& line, const LayoutRequest& request,
                const TextRules& rules = {});
