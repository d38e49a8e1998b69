#pragma once
// The line layout's text rules, free of the screen: which characters are dropped, where a
// long line is broken, and the output text that results (and, for the echo, how many rows
// of 80 cells it takes, by the rule of console/row_fill.h and console/cell_cluster.h).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/line_end.h"
#include "base/quantity.h"
#include "text/text_rules.h"

namespace layout {
/// A line whose endColumn reaches this is reported "- wrapped" and broken (once, unless every
/// part must fit: Breaks::untilAllFit).
inline constexpr LineColumn wrapColumn{77};
/// The soft break's window: the 1-based output columns at which its break space may begin.
/// The first part, which ends with that space, is then no longer than the hard break's first
/// part with its hyphen, and the break stays near the right edge however late the line's
/// first space from column 70 on lies.
inline constexpr LineColumn softBreakFirst{70};
inline constexpr LineColumn softBreakLast{76};
/// Whether a break unit that begins at output column `column` lies in the window.
constexpr bool inSoftBreakWindow(LineColumn column) {
  return column >= softBreakFirst && column <= softBreakLast;
}
/// The columns before the hyphen mark when no break space is found (margin included).
inline constexpr Columns hardBreakLength{75};
/// The last column the hard break's first part may take.
inline constexpr LineColumn lastColumnOfFirstPart = LineColumn{1} + hardBreakLength - Columns{1};
/// The joint between the two parts of a broken line as the output text holds it: the line end
/// of paper and of DOS files (a Unix file takes the line feed alone, see unixForm).
inline constexpr std::string_view lineBreak = crlf;
/// The joint of composeOutput's output, when it is not broken.
inline constexpr std::size_t noJoint = std::string::npos;
}  // namespace layout

/// How many leading columns the layout drops: the common indentation less what the cleaning
/// pass already pruned from this line, never below 0.
Columns indentDrop(Columns minimumIndent, Columns pruned);

/// How many of the first `drop` characters of `line` the layout removes: those in front of its
/// first visible character, so that the cut never takes text, however short the line.
std::size_t indentCut(std::string_view line, std::size_t drop);

/// The line as echoed: its first `drop` characters gone and every form feed a space. Views
/// `line` itself when it holds no form feed, otherwise a copy in `scratch`.
std::string_view echoText(std::string_view line, std::size_t drop, std::string& scratch);

/// The echo's length plus the left margin: one past the last column of the output line, one
/// byte being one column.
LineColumn endColumn(std::string_view echo, LineColumn leftMargin);

/// Puts `leftMargin` - 1 spaces in front of `echo` into `out` and, when endColumn reaches the
/// wrap column, breaks it once: after the first space at positions 70 to 76, otherwise after
/// 75 characters with hyphen marks; the continuation takes `leftMargin` spaces in front.
/// Error 5 at line 600 for a margin below 1 or an output line past 32,767 bytes, at line 603
/// or 606 when the broken text would pass 32,767 bytes. Answers where the line break stands
/// in `out`, or noJoint.
std::size_t composeOutput(std::string_view echo, LineColumn leftMargin, std::string& out);

/// A line's measure under rules that are not one byte one column (UTF-8 clusters, tab
/// stops): its end column, and where it may be broken, as offsets into the echo.
struct LineMeasure {
  /// The echo's columns plus the left margin; for a line that cannot reach the wrap column
  /// a bound no smaller (its bytes, or widthBound, plus the margin), and for one cut short
  /// only as far as counted.
  LineColumn endColumn{0};
  bool cutShort = false;  ///< counted only until the breaks were settled
  /// The break unit (a space, or a tab under tab stops) that the soft break follows: the first
  /// that begins in the soft break's window (columns 70 to 76, margin included); npos when
  /// there is none.
  std::size_t softBreak = std::string::npos;
  /// Without a soft break, in UTF-8: the bytes of the echo in the first part of a break
  /// between wide characters, which ends at column 70 to 75 where the line breaking rules of
  /// Unicode allow a break and a unit of two columns stands on one side; npos when there is
  /// none.
  std::size_t wideBreak = std::string::npos;
  /// The bytes of the echo in the hard break's first part: the longest run of whole units
  /// that ends at or before column 75, never leaving a mark, a modifier or a joiner to begin
  /// the continuation. In UTF-8, where a unit of two columns stands on one side of it and the
  /// line breaking rules of Unicode forbid a break there (before a small kana or a closing
  /// bracket, after an opening one), moved back to the last place from column 70 on that they
  /// allow, if any.
  std::size_t hardBreak = 0;
  /// The rows of 80 cells the echo fills on the screen, counted on the way when asked for
  /// and the line was walked cluster by cluster; 0 when not counted.
  std::size_t cellRows = 0;
};

/// Whether measureLine counts the screen rows of the clusters it walks.
enum class CellRows : bool { skip, count };

/// Measures `echo` behind `leftMargin` under `rules`. A line whose bytes and margin stay
/// below the wrap column, and a line of ASCII without tabs, is measured by its bytes alone.
/// With CellRows::count a line walked cluster by cluster is walked to its end (never cut
/// short) and its cellRows counted: a cluster takes its width in cells, one that shows as a
/// replacement character one cell, and a cluster that would pass the row's last cell begins
/// the next row. Meant for an echo without control bytes.
LineMeasure measureLine(std::string_view echo, LineColumn leftMargin, const TextRules& rules,
                        CellRows cellRows = CellRows::skip);

/// composeOutput for a line measured by measureLine: the same output text, broken at the
/// measure's break points: the soft break, else the break between wide characters (no mark,
/// the continuation behind `leftMargin` + 1 spaces), else the hard break.
std::size_t composeOutput(std::string_view echo, LineColumn leftMargin, const LineMeasure& measure,
                          std::string& out);

/// The line as echoed under `rules`: its first `drop` columns gone (whole units in front of
/// the first visible one, never that one or any after it; a 2-column unit that the cut splits
/// leaves one space; under tab stops the indentation that is left is written as spaces) and
/// every form feed a space. Views `line` itself where it can,
/// otherwise a copy in `scratch`.
std::string_view echoText(std::string_view line, Columns drop, const TextRules& rules,
                          std::string& scratch);

/// echoText with the form feeds left as they are: `line` itself less the cut, or a copy in
/// `scratch`.
std::string_view cutColumns(std::string_view line, Columns drop, const TextRules& rules,
                            std::string& scratch);

/// How often a long line is broken: once, or until every part fits.
enum class Breaks : bool { once, untilAllFit };

/// The output text `out`, broken at `joint` (not noJoint), broken again for as long as its last
/// part reaches the wrap column: that part behind its `leftMargin` - 1 spaces is measured and
/// broken under `rules` as a line is, so that each continuation stands as the first one does.
/// Puts every joint into `joints` in order, the first one included. Error 5 at line 603 or 606
/// when the text would pass 32,767 bytes.
void breakContinuations(std::string& out, std::size_t joint, LineColumn leftMargin,
                        const TextRules& rules, std::vector<std::size_t>& joints);

/// `text` with every form feed a space: `text` itself when it holds none, otherwise a copy in
/// `scratch` (changed in place where `text` is `scratch`'s text already).
std::string_view formFeedsAsSpaces(std::string_view text, std::string& scratch);

/// The output text `out` with the line break at `joint` (noJoint: none) as a line feed alone,
/// for files whose lines end so; the limits stay those of the CR LF form.
void unixForm(std::string& out, std::size_t joint);

/// unixForm at every joint of `joints` (in order).
void unixForm(std::string& out, const std::vector<std::size_t>& joints);
