#pragma once
// The operator's choices, filled by the option dialog and the file naming.

#include <cstdint>

#include "text/text.h"

struct RunOptions {
  std::int16_t blankLimit = 0;  ///< blank lines kept per run; plus 1 with double-spacing removal
  Text removeDoubleSpacing;     ///< "Y" or "N"
  Text printMode;               ///< "N", "Y", or "T" for test mode
  Text writeFile;               ///< "Y", "N", or empty in test mode
  Text sourceSpec;              ///< the source name as typed, in capitals
  Text outputName;              ///< destination directory + base name + ".KVP", when written
};
