#include "text/line_layout.h"

#include "console/console.h"
#include "base/program_lines.h"
#include "text/layout_rules.h"
#include "text/line_report.h"

const Text& LineLayout::layOut(Console& console, std::string_view line,
                               const LayoutRequest& request) {
  return atLine(lines::echo, [&]() -> const Text& {
    const std::size_t drop = indentDrop(request.minimumIndent, request.prunedCount);
    const std::string_view echo = echoText(line, drop, echo_);
    if (endColumn(echo, request.leftMargin) >= layout::wrapColumn) {
      showLineReport(console, request.lineNumber, tags::wrapped, colours::lightMagenta);
    }
    console.setColour(colours::cyan);
    console.writeText(echo);  // control characters still in the line act on the screen
    console.endLine();
    console.setColour(colours::lightGrey);
    composeOutput(echo, request.leftMargin, output_);
    return outputText_.exchange(output_);  // composeOutput replaces what comes back
  });
}

Text layOutLine(Console& console, const Text& line, const LayoutRequest& request) {
  return LineLayout().layOut(console, line.view(), request);
}
