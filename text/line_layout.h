#pragma once
// The layout of one kept line: form feeds to spaces, common indentation dropped, the margin
// put in front, and a line of 76 characters or more broken once.

#include <cstdint>

#include "text/text.h"

class Console;

struct LayoutRequest {
  std::int16_t leftMargin;
  std::int16_t minimumIndent;
  std::int16_t lineNumber;
  std::int16_t prunedCount = 0;  ///< leading characters the cleaning pass already removed
};

/// Writes the "- wrapped" report and the echo, and returns the output text (one line, or two
/// joined by CR LF). Error 5 at line 600 for a margin of 0, after the report and the echo.
Text layOutLine(Console& console, const Text& line, const LayoutRequest& request);
