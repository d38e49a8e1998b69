/*
 * Composes a log report from three console writes; the coloured variant wraps them in colour
 * changes and ends the row.
 */
#include "text/line_report.h"

#include "console/console.h"

void writeLineReport(Console& console, std::int16_t lineNumber, std::string_view tag) {
  console.writeText("Line");
  console.writeNumber(lineNumber);
  console.writeText(tag);
}

void showLineReport(Console& console, std::int16_t lineNumber, std::string_view tag,
                    Colour colour) {
  console.setColour(colour);
  writeLineReport(console, lineNumber, tag);
  console.endLine();
  // Without this, text written next would keep the report's colour.
  console.setColour(colours::lightGrey);
}
