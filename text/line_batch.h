#pragma once
// Source lines worked out one after another, a batch at a time: each line's record, the texts
// the records point into, and the error met on the way, kept to be raised when the line it
// belongs to is taken. A batch is handed from one thread to another whole.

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

/// Records of type `Line` with their texts. A batch ends at an error (the working out's, on
/// its last line, or the reading's, behind it), at the end of the data, or where the work
/// needs no more lines.
template <typename Line>
struct LineBatch {
  std::vector<Line> lines;
  std::string bytes;           ///< the texts of the lines
  std::exception_ptr failure;  ///< the error met, if any
  ProgramLine failureLine{0};  ///< the program line it was met under
  bool ended = false;          ///< no line follows
  bool dataEnded = false;      ///< it ended at the end of the data

  void clear() {
    lines.clear();
    bytes.clear();
    failure = nullptr;
    ended = false;
    dataEnded = false;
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
  /// Keeps the error being handled, with the program line it was met under, and ends here.
  void keepFailure() {
    failure = std::current_exception();
    failureLine = currentLine();  // the step that failed left its line marked
    ended = true;
  }
};
