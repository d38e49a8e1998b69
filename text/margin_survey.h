#pragma once
// The first read of the source: the indentation common to its lines, and the margin question.

#include <cstdint>

#include "base/line_end.h"
#include "base/quantity.h"
#include "base/bounded_text.h"
#include "base/text_encoding.h"
#include "devices/file_identity.h"
#include "devices/host_names.h"
#include "devices/read_record.h"

class Console;
struct Devices;

struct SurveyResult {
  Columns minimumIndent{256};  ///< 0 to 255, or 256 when no line measured below 256
  bool aborted = false;        ///< the operator pressed Esc
  LineEndRule lineEnds = LineEndRule::dos;  ///< how the source's lines end, for the whole run
  TextEncoding encoding = TextEncoding::cp437;  ///< the source's encoding, for the whole run
  bool byteOrderMark = false;                   ///< the source opens with a byte-order mark
  FileVersion sourceRead{};                     ///< the source's state at the survey's opening
  ReadRecord sourceBytes{};  ///< the bytes the survey read of the source, for the pass to match
};

/// How the survey reads the source: the choices of its line ends and its encoding, and the
/// tab stops (0: none).
struct SurveyReading {
  LineEndChoice lineEnds = LineEndChoice::automatic;
  EncodingChoice encoding = EncodingChoice::automatic;
  Columns tabStops{0};
};

/// Reads `source` once on channel 1, its lines ended by the rule and read in the encoding
/// that `reading` gives (for `automatic`, that of the whole file: where the first block
/// does not settle it, a regular file is read through for it on a thread of its own, and
/// its lines measured again where it is not the first block's guess), reporting each new
/// smallest indentation.
SurveyResult surveyMargin(Console& console, Devices& devices, const FileName& source,
                          const SurveyReading& reading);
/// surveyMargin of a code page 437 source without tab stops.
inline SurveyResult surveyMargin(Console& console, Devices& devices, const FileName& source,
                                 LineEndChoice lineEnds) {
  return surveyMargin(console, devices, source,
                      SurveyReading{lineEnds, EncodingChoice::cp437, Columns{0}});
}

/// Shows the current margin (the column after `minimumIndent`) and asks for the new one
/// (empty: 1; capped at 20): the column at which the cleaned lines' text begins.
LineColumn askMargin(Console& console, Columns minimumIndent);
