#pragma once
// Standard input kept for a source that is read twice (the survey, then the pass): read once,
// whole, into a temporary file that has no name, which each reading then reads from the start.

#include "devices/unique_fd.h"

class StandardInputCopy {
 public:
  /// The copy's descriptor, made at the first call: standard input read to its end into an
  /// unnamed file in TMPDIR, else /tmp (O_TMPFILE; where the file system lacks it, a file
  /// made by mkstemp and unlinked at once). A failed read or write raises its error as the
  /// reading and the writing of a file do.
  int descriptor();

 private:
  UniqueFd copy_;
};
