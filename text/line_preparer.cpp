#include "text/line_preparer.h"

#include "text/characters.h"
#include "text/pass_settings.h"

LinePreparer::LinePreparer(const PassSettings& settings, std::int16_t minimumIndent,
                           std::int16_t leftMargin)
    : targets_{settings.writeFile, settings.lineEnds, settings.printLines},
      minimumIndent_(minimumIndent),
      leftMargin_(leftMargin),
      blankRule_(settings.blankLimit, settings.removeDoubleSpacing),
      rules_(settings.rules),
      bytewise_(settings.rules.bytewise()),
      layout_(settings.rules) {}

void LinePreparer::prepare(std::string_view line, std::int16_t number, PreparedBatch& batch) {
  // Written in place and never read back here: the batch's room was last read by the thread
  // that shows the lines, and a field read back right after it was stored waits for that room
  // to come back to this core.
  PreparedLine& prepared = batch.lines.emplace_back();
  prepared.number = number;
  const LineClass found = bytewise_ ? classifyLine(line) : classifyLine(line, rules_);
  const bool pruned = found.controlCount > 0;
  prepared.pruned = pruned;
  std::uint16_t rows = 1;  // a deleted line's report
  if (blankRule_.deletes(found)) {
    prepared.deleted = true;
  } else {
    prepared.blank = found.blank;
    PrunedLine kept{blankMarker, 0};
    if (!found.blank) {
      kept = bytewise_ ? PrunedLine{prunedLine(line, found), found.controlCount}
                               : prunedLine(line, found, rules_);
    }
    const LayoutRequest request{leftMargin_, minimumIndent_, number, kept.columns};
    // The echo's rows; a blank line's report shares the row of its one-space echo.
    rows = layout_.prepare(kept.kept, request, targets_, prepared, batch);
  }
  // The pruned report has a row of its own; a line the screen must see keeps 0.
  prepared.rows = static_cast<std::uint16_t>(rows > 0 && pruned ? rows + 1 : rows);
}
