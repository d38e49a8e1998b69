#pragma once
// The first read of the source: the indentation common to its lines, and the margin question.

#include <cstdint>

#include "base/line_end.h"
#include "base/text.h"
#include "devices/host_names.h"

class Console;
struct Devices;

struct SurveyResult {
  std::int16_t minimumIndent = 256;  ///< 0 to 255, or 256 when no line measured below 256
  bool aborted = false;              ///< the operator pressed Esc
  LineEndRule lineEnds = LineEndRule::dos;  ///< how the source's lines end, for the whole run
};

/// Reads `source` once on channel 1, its lines ended by the rule `lineEnds` gives (for
/// `automatic`, decided at its opening from its first block), reporting each new smallest
/// indentation.
SurveyResult surveyMargin(Console& console, Devices& devices, const FileName& source,
                          LineEndChoice lineEnds);

/// Shows the current margin and asks for the new one (empty: 1; capped at 20).
std::int16_t askMargin(Console& console, std::int16_t minimumIndent);
