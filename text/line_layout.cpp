#include "text/line_layout.h"

#include <algorithm>

#include "console/console.h"
#include "console/screen.h"
#include "base/program_lines.h"
#include "text/layout_rules.h"
#include "text/line_report.h"

std::uint16_t LineLayout::prepare(std::string_view line, const LayoutRequest& request,
                                  const LayoutTargets& targets, PreparedLine& prepared,
                                  PreparedBatch& batch) {
  const ProgramLine outer = currentLine();
  std::uint16_t rows = 0;
  try {
    atLine(lines::echo, [&] {
      const std::size_t drop = indentDrop(request.minimumIndent, request.prunedCount);
      // Most lines hold no byte below the space: no form feed to turn into a space, no code
      // acting on the screen. The copy into the batch tells.
      const std::string_view kept = line.substr(std::min(drop, line.size()));
      bool controls = false;
      const BatchText echoKept = batch.keepNotingControls(kept, controls);
      std::string_view echo = kept;
      if (controls) {
        echo = echoText(line, drop, echo_);
        if (echo.data() != kept.data()) batch.rewrite(echoKept, echo);  // form feeds as spaces
      }
      // The line's fields are only written here, never read back (see LinePreparer).
      const bool wrapped = endColumn(echo, request.leftMargin) >= layout::wrapColumn;
      prepared.wrapped = wrapped;
      const std::size_t echoRows =
          controls ? Screen::rowsOf(echo) : Screen::rowsOfGlyphs(echo.size());
      if (echoRows > 0) {
        rows = static_cast<std::uint16_t>(echoRows + (wrapped ? 1 : 0));  // and the report's
      }
      prepared.echo = echoKept;
      if (request.leftMargin == 1 && !wrapped) {
        // The output line is the echo itself: no margin, no break.
        prepared.printed = echoKept;
        prepared.output = echoKept;
        return;
      }
      const std::size_t joint = composeOutput(echo, request.leftMargin, output_);
      BatchText printed;
      if (targets.printer) prepared.printed = printed = batch.keep(output_);
      if (!targets.destination) return;
      if (targets.destinationEnds == LineEndRule::dos || joint == layout::noJoint) {
        prepared.output = targets.printer ? printed : batch.keep(output_);
        return;
      }
      unixForm(output_, joint);
      prepared.output = batch.keep(output_);
    });
  } catch (...) {
    prepared.failed = true;
    rows = 0;
    batch.keepFailure();
    program_line_register::current = outer;  // this thread goes on where it was
  }
  return rows;
}

void LineLayout::show(Console& console, const PreparedLine& prepared, const PreparedBatch& batch) {
  atLine(lines::echo, [&] {
    if (prepared.wrapped) {
      showLineReport(console, prepared.number, tags::wrapped, colours::lightMagenta);
    }
    console.setColour(colours::cyan);
    console.writeText(batch.text(prepared.echo));  // control characters act on the screen
    console.endLine();
    console.setColour(colours::lightGrey);
    if (prepared.failed) raiseAgain(batch.failure, batch.failureLine);
  });
}

const Text& LineLayout::layOut(Console& console, std::string_view line,
                               const LayoutRequest& request) {
  batch_.clear();
  PreparedLine prepared;
  prepared.number = request.lineNumber;
  prepare(line, request, LayoutTargets{.destination = false, .printer = true}, prepared, batch_);
  show(console, prepared, batch_);
  return outputText_.assign(batch_.text(prepared.printed));
}

Text layOutLine(Console& console, const Text& line, const LayoutRequest& request) {
  return LineLayout().layOut(console, line.view(), request);
}
