#pragma once
// What the cleaning pass does with a source line, worked out without the screen and the
// files: its reports, its echo and its output texts; the layout's error is the batch's.

#include <cstdint>

#include "base/quantity.h"
#include "text/line_batch.h"

/// One source line as the pass will show and send it. Plain data, copied whole into its
/// batch once made.
struct PreparedLine {
  std::int16_t number = 0;  ///< the line number (16-bit, wrapping)
  bool pruned = false;      ///< leading control characters were pruned: "- pruned"
  bool deleted = false;     ///< the blank-line rule drops it: "- deleted", nothing else
  bool blank = false;       ///< kept blank line: "- blank" in front of its echo
  bool wrapped = false;     ///< the output line is broken: "- wrapped" before the echo
  bool failed = false;      ///< the layout failed after the echo: the batch's failure
  bool utf8Echo = false;    ///< the echo is UTF-8 text beyond ASCII, shown cluster by cluster
  /// The screen rows the line's reports and echo take from column 1 of row 24; 0 when its
  /// echo acts on the screen (a bell, a tab, a cursor move...) or the layout failed.
  std::uint16_t rows = 0;
  BatchTextHandle echo;           ///< what the screen shows
  BatchTextHandle output;         ///< what the destination gets (its line end added by the file)
  BatchTextHandle printed;        ///< what the printer gets (the two parts joined by CR LF)
  /// A kept line classified now and laid out later: what is left of it after pruning, in the
  /// batch's sources, and the columns pruned.
  BatchTextHandle source;
  Columns prunedColumns{0};
};

/// Lines prepared one after another, with their texts.
using PreparedBatch = LineBatch<PreparedLine>;
