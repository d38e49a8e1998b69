#include "text/line_preparer.h"

#include "text/characters.h"
#include "text/pass_settings.h"

LinePreparer::LinePreparer(const PassSettings& settings, std::int16_t minimumIndent,
                           std::int16_t leftMargin)
    : targets_{settings.writeFile, settings.lineEnds, settings.printLines},
      minimumIndent_(minimumIndent),
      leftMargin_(leftMargin),
      blankRule_(settings.blankLimit, settings.removeDoubleSpacing) {}

void LinePreparer::prepare(std::string_view line, std::int16_t number, PreparedBatch& batch) {
  // Written in place and never read back here: the batch's room was last read by the thread
  // that shows the lines, and a field read back right after it was stored waits for that room
  // to come back to this core.
  PreparedLine& prepared = batch.lines.emplace_back();
  prepared.number = number;
  const LineClass found = classifyLine(line);
  prepared.pruned = found.controlCount > 0;
  if (blankRule_.deletes(found)) {
    prepared.deleted = true;
    return;
  }
  prepared.blank = found.blank;
  const std::string_view kept = found.blank ? blankMarker : prunedLine(line, found);
  const LayoutRequest request{leftMargin_, minimumIndent_, number, found.controlCount};
  layout_.prepare(kept, request, targets_, prepared, batch);
}
