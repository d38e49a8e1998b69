#pragma once
// What the cleaning pass does with a source line, worked out without the screen and the
// files: its reports, its echo and its output texts, and an error met on the way, kept to be
// raised when the line is shown. Lines are prepared a batch at a time, their texts gathered
// in the batch's own bytes, so that a batch can be handed from one thread to another whole.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"

/// A text kept in a batch's bytes: where it starts and how long it is.
struct BatchText {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
};

/// One source line as the pass will show and send it. Plain data, copied whole into its
/// batch once made.
struct PreparedLine {
  std::int16_t number = 0;  ///< the line number (16-bit, wrapping)
  bool pruned = false;      ///< leading control characters were pruned: "- pruned"
  bool deleted = false;     ///< the blank-line rule drops it: "- deleted", nothing else
  bool blank = false;       ///< kept blank line: "- blank" in front of its echo
  bool wrapped = false;     ///< the output line is broken: "- wrapped" before the echo
  bool failed = false;      ///< the layout failed after the echo: the batch's failure
  BatchText echo;           ///< what the screen shows
  BatchText output;         ///< what the destination gets (its line end added by the file)
  BatchText printed;        ///< what the printer gets (the two parts joined by CR LF)
};

/// Lines prepared one after another, with their texts. A batch ends at a failure: the
/// layout's, on its last line, or the reading's, behind its last line.
struct PreparedBatch {
  std::vector<PreparedLine> lines;
  std::string bytes;            ///< the texts of the lines
  std::exception_ptr failure;   ///< the error met, if any
  ProgramLine failureLine{0};   ///< the program line it was met under
  bool ended = false;           ///< no line follows: the end of the data, or a failure

  void clear() {
    lines.clear();
    bytes.clear();
    failure = nullptr;
    ended = false;
  }
  /// Keeps `text` in the batch's bytes.
  BatchText keep(std::string_view text) {
    const BatchText kept{static_cast<std::uint32_t>(bytes.size()),
                         static_cast<std::uint32_t>(text.size())};
    bytes.append(text);
    return kept;
  }
  std::string_view text(BatchText kept) const {
    return std::string_view(bytes).substr(kept.at, kept.size);
  }
  /// Keeps the error being handled, and the program line it was met under.
  void keepFailure() {
    failure = std::current_exception();
    failureLine = currentLine();  // the step that failed left its line marked
    ended = true;
  }
};
