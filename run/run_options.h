#pragma once
// The operator's choices, filled by the option dialog and the file naming.

#include <cstdint>

#include "base/line_end.h"
#include "base/quantity.h"
#include "base/text_encoding.h"
#include "base/bounded_text.h"
#include "devices/host_names.h"
#include "text/pass_settings.h"

struct RunOptions {
  std::int16_t blankLimit = 0;  ///< blank lines kept per run; plus 1 with double-spacing removal
  Text removeDoubleSpacing;     ///< "Y" or "N"
  Text printMode;               ///< "N", "Y", or "T" for test mode
  Text writeFile;               ///< "Y", "N", or empty in test mode
  Text sourceSpec;              ///< the source name as typed, in capitals
  Text outputName;              ///< destination directory + base name + ".KVP", when written
  FileName sourceFile;          ///< the source as the run opens it: spelled as given
  FileName outputFile;          ///< the destination as the run opens it, when written
  LineEndChoice lineEnds = LineEndChoice::automatic;  ///< how the source's line ends are found
  EncodingChoice encoding = EncodingChoice::automatic;  ///< how the source's encoding is found
  Columns tabStops{0};  ///< tab stops every so many columns; 0: none
  bool filter = false;  ///< the cleaned text goes to standard output; no destination question
  bool breakAll = false;  ///< a part still too long is broken again
};

/// What the cleaning pass reads of `options`.
inline PassSettings passSettings(const RunOptions& options) {
  PassSettings settings;
  settings.blankLimit = options.blankLimit;
  settings.removeDoubleSpacing = options.removeDoubleSpacing == Text("Y");
  settings.writeFile = options.writeFile == Text("Y");
  settings.printLines = options.printMode == Text("Y");
  settings.sourceSpec = options.sourceSpec;
  settings.sourceFile = options.sourceFile;
  settings.outputFile = options.outputFile;
  settings.breakAll = options.breakAll;
  return settings;
}
