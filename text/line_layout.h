#pragma once
// The layout of one kept line: form feeds to spaces, common indentation dropped, the margin
// put in front, and a line of 76 characters or more broken once.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/line_end.h"
#include "base/text.h"

class Console;

struct LayoutRequest {
  std::int16_t leftMargin;
  std::int16_t minimumIndent;
  std::int16_t lineNumber;
  std::int16_t prunedCount = 0;  ///< leading characters the cleaning pass already removed
};

/// Lays out line after line, reusing its working buffers from one line to the next.
class LineLayout {
 public:
  /// Writes the "- wrapped" report and the echo, and returns the output text (one line, or
  /// two joined by CR LF), valid until the next call. Error 5 at line 600 for a margin of 0,
  /// after the report and echo.
  const Text& layOut(Console& console, std::string_view line, const LayoutRequest& request);
  /// The output text of the last layOut for lines that end by `rule`: the two parts of a
  /// broken line joined by that rule's line end. Valid until the next call.
  const Text& output(LineEndRule rule);

 private:
  std::string echo_;
  std::string output_;
  std::size_t joint_ = 0;  ///< where the line break stands in output_, or layout::noJoint
  Text outputText_;
  std::string unixOutput_;
  Text unixText_;
};

/// Lays out one line with buffers of its own; see LineLayout::layOut.
Text layOutLine(Console& console, const Text& line, const LayoutRequest& request);
