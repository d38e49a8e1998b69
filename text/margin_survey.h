#pragma once
// The first read of the source: the indentation common to its lines, and the margin question.

#include <cstdint>

#include "base/text.h"

class Console;
struct Devices;

struct SurveyResult {
  std::int16_t minimumIndent = 256;  ///< 0 to 255, or 256 when no line measured below 256
  bool aborted = false;              ///< the operator pressed Esc
};

/// Reads `sourceSpec` once on channel 1, reporting each new smallest indentation.
SurveyResult surveyMargin(Console& console, Devices& devices, const Text& sourceSpec);

/// Shows the current margin and asks for the new one (empty: 1; capped at 20).
std::int16_t askMargin(Console& console, std::int16_t minimumIndent);
