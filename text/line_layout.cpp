#include "text/line_layout.h"

#include <algorithm>

#include "console/console.h"
#include "console/screen.h"
#include "base/program_steps.h"
#include "base/grapheme.h"
#include "text/layout_rules.h"
#include "text/line_report.h"

std::uint16_t LineLayout::prepare(std::string_view line, const LayoutRequest& request,
                                  const LayoutTargets& targets, PreparedLine& prepared,
                                  PreparedBatch& batch) {
  const ProgramStep outer = currentStep();
  std::uint16_t rows = 0;
  try {
    atStep(steps::echo, [&] {
      LineMeasure measure;
      BatchTextHandle echoKept;
      std::string_view echo;
      std::size_t echoRows = 0;
      if (bytewise_) {
        const std::size_t drop =
            indentCut(line, narrowCount(indentDrop(request.minimumIndent, request.pruned)));
        // Most lines hold no byte below the space: no form feed to turn into a space, no code
        // acting on the screen. The copy into the batch tells.
        const std::string_view kept = line.substr(std::min(drop, line.size()));
        bool controls = false;
        echoKept = batch.keepNotingControls(kept, controls);
        echo = kept;
        if (controls) {
          echo = echoText(line, drop, echo_);
          // Form feeds as spaces.
          if (echo.data() != kept.data()) echoKept = batch.rewrite(echoKept, echo);
        }
        measure.endColumn = endColumn(echo, request.leftMargin);
        echoRows = controls ? Screen::rowsOf(echo) : Screen::rowsOfGlyphs(echo.size());
      } else {
        // Apart from the variables above, which then stay in registers on the way of bytes.
        BatchTextHandle unitsKept;
        LineMeasure unitsMeasure;
        std::size_t unitsRows = 0;
        echo = echoOfUnits(line, request, batch, unitsKept, unitsMeasure, unitsRows, prepared);
        echoKept = unitsKept;
        measure = unitsMeasure;
        echoRows = unitsRows;
      }
      // The line's fields are only written here, never read back (see LinePreparer).
      const bool wrapped = measure.endColumn >= layout::wrapColumn;
      prepared.wrapped = wrapped;
      if (echoRows > 0) {
        rows = static_cast<std::uint16_t>(echoRows + (wrapped ? 1 : 0));  // and the report's
      }
      prepared.echo = echoKept;
      if (request.leftMargin == LineColumn{1} && !wrapped) {
        // The output line is the echo itself: no margin, no break.
        prepared.printed = echoKept;
        prepared.output = echoKept;
        return;
      }
      const std::size_t joint = bytewise_
                                    ? composeOutput(echo, request.leftMargin, output_)
                                    : composeOutput(echo, request.leftMargin, measure, output_);
      const bool again = breaks_ == Breaks::untilAllFit && joint != layout::noJoint;
      if (again) breakContinuations(output_, joint, request.leftMargin, rules_, joints_);
      BatchTextHandle printed;
      if (targets.printer) prepared.printed = printed = batch.keep(output_);
      if (!targets.destination) return;
      if (targets.destinationEnds == LineEndRule::dos || joint == layout::noJoint) {
        prepared.output = targets.printer ? printed : batch.keep(output_);
        return;
      }
      if (again) {
        unixForm(output_, joints_);
      } else {
        unixForm(output_, joint);
      }
      prepared.output = batch.keep(output_);
    });
  } catch (...) {
    prepared.failed = true;
    rows = 0;
    batch.keepFailure();
    step_register::current = outer;  // this thread goes on where it was
  }
  return rows;
}

std::string_view LineLayout::echoOfUnits(std::string_view line, const LayoutRequest& request,
                                         PreparedBatch& batch, BatchTextHandle& kept,
                                         LineMeasure& measure, std::size_t& rows,
                                         PreparedLine& prepared) {
  const Columns drop = indentDrop(request.minimumIndent, request.pruned);
  // The copy into the batch tells whether the echo holds a control byte (a form feed to turn
  // into a space among them) and whether it goes beyond ASCII.
  std::string_view echo = cutColumns(line, drop, rules_, echo_);
  byte_scan::CopyNotes notes{};
  kept = batch.keepNoting(echo, notes);
  const bool controls = notes.below;
  if (controls) {
    echo = formFeedsAsSpaces(echo, echo_);
    kept = batch.rewrite(kept, echo);
  }
  const bool utf8Echo = rules_.encoding == TextEncoding::utf8 && notes.high;
  // The walk that finds the breaks counts the screen rows too: one walk, not two.
  const LineMeasure measured = measureLine(echo, request.leftMargin, rules_,
                                           utf8Echo && !controls ? CellRows::count : CellRows::skip);
  // Field by field from registers: a whole copy would load the measure back from the stack,
  // at other widths than it was stored, and wait for every store before it.
  measure.endColumn = measured.endColumn;
  measure.cutShort = measured.cutShort;
  measure.softBreak = measured.softBreak;
  measure.hardBreak = measured.hardBreak;
  measure.wideBreak = measured.wideBreak;
  measure.cellRows = measured.cellRows;
  prepared.utf8Echo = utf8Echo;
  if (!utf8Echo) {
    rows = controls ? Screen::rowsOf(echo) : Screen::rowsOfGlyphs(echo.size());
    return echo;
  }
  // Never wider than its measure: a line that fits one row needs no count of its own.
  const bool oneRow = !controls && !measured.cutShort &&
                      measured.endColumn - request.leftMargin <= Columns{Screen::columns};
  if (oneRow) {
    rows = 1;
  } else {
    rows = measured.cellRows > 0 ? measured.cellRows : Screen::rowsOfUtf8(echo);
  }
  return echo;
}

void LineLayout::show(Console& console, const PreparedLine& prepared, const PreparedBatch& batch) {
  atStep(steps::echo, [&] {
    if (prepared.wrapped) {
      showLineReport(console, prepared.number, tags::wrapped, colours::lightMagenta);
    }
    console.setColour(colours::cyan);
    // Control characters act on the screen; UTF-8 beyond ASCII shows cluster by cluster.
    if (prepared.utf8Echo) {
      console.writeUtf8Text(batch.text(prepared.echo));
    } else {
      console.writeText(batch.text(prepared.echo));
    }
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

Text layOutLine(Console& console, const Text& line, const LayoutRequest& request,
                const TextRules& rules) {
  return LineLayout(rules).layOut(console, line.view(), request);
}
