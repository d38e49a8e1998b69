#pragma once
// What the cleaning pass reads of the operator's choices, in the form it uses them.

#include <cstdint>
#include <optional>

#include "base/line_end.h"
#include "base/bounded_text.h"
#include "devices/file_identity.h"
#include "devices/host_names.h"
#include "devices/read_record.h"
#include "text/text_rules.h"

struct PassSettings {
  std::int16_t blankLimit = 0;       ///< blank lines kept per run; plus 1 with double-spacing removal
  bool removeDoubleSpacing = false;  ///< the single blank lines of double spacing are dropped
  bool writeFile = false;            ///< kept lines go to the destination file
  bool printLines = false;           ///< kept lines go to the printer
  Text sourceSpec;                   ///< the source name as shown, in capitals
  FileName sourceFile;               ///< the source as the run opens it
  FileName outputFile;               ///< the destination as the run opens it, when written
  LineEndRule lineEnds = LineEndRule::dos;  ///< how the source's lines end, and the destination's
  TextRules rules;                          ///< how the source's characters are read and measured
  bool byteOrderMark = false;  ///< the source opens with a byte-order mark; so does the destination
  bool breakAll = false;  ///< a continuation still too long is broken again, until all fit
  /// The source as the survey found it at its opening; the pass reads only that file.
  std::optional<FileVersion> sourceRead;
  /// The bytes the survey read of the source; the pass reads the same bytes or fails.
  std::optional<ReadRecord> sourceBytes;
};
