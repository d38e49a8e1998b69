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

// Inline in both its callers: what it hands back then passes through no memory.
[[gnu::always_inline]] inline LinePreparer::Sorted LinePreparer::classify(
    std::string_view line, std::int16_t number, PreparedLine& prepared) {
  prepared.number = number;
  const LineClass found = bytewise_ ? classifyLine(line) : classifyLine(line, rules_);
  Sorted sorted;
  sorted.pruned = found.controlCount > 0;
  prepared.pruned = sorted.pruned;
  if (blankRule_.deletes(found)) {
    prepared.deleted = true;
    prepared.rows = sorted.pruned ? 2 : 1;  // its report, and the pruned report's row
    return sorted;
  }
  prepared.blank = found.blank;
  sorted.kept = true;
  if (found.blank) {
    sorted.text = PrunedLine{blankMarker, 0};
  } else {
    sorted.text = bytewise_ ? PrunedLine{prunedLine(line, found), found.controlCount}
                            : prunedLine(line, found, rules_);
  }
  return sorted;
}

void LinePreparer::prepare(std::string_view line, std::int16_t number, PreparedBatch& batch) {
  // Written in place and never read back here: the batch's room was last read by the thread
  // that shows the lines, and a field read back right after it was stored waits for that room
  // to come back to this core.
  PreparedLine& prepared = batch.lines.emplace_back();
  const Sorted sorted = classify(line, number, prepared);
  if (sorted.kept) layOutKept(sorted.text, sorted.pruned, prepared, batch);
}

void LinePreparer::layOutKept(const PrunedLine& kept, bool pruned, PreparedLine& prepared,
                              PreparedBatch& batch) {
  const LayoutRequest request{leftMargin_, minimumIndent_, prepared.number, kept.columns};
  // The echo's rows; a blank line's report shares the row of its one-space echo.
  const std::uint16_t rows = layout_.prepare(kept.kept, request, targets_, prepared, batch);
  // The pruned report has a row of its own; a line the screen must see keeps 0.
  prepared.rows = static_cast<std::uint16_t>(rows > 0 && pruned ? rows + 1 : rows);
}

void LinePreparer::sort(std::string_view line, std::int16_t number, PreparedBatch& batch) {
  PreparedLine& prepared = batch.lines.emplace_back();
  const Sorted sorted = classify(line, number, prepared);
  if (!sorted.kept) return;
  prepared.source = batch.keepSource(sorted.text.kept);
  prepared.prunedColumns = sorted.text.columns;
}

void LinePreparer::layOut(PreparedBatch& batch) {
  for (std::size_t i = 0; i < batch.lines.size(); ++i) {
    PreparedLine& prepared = batch.lines[i];
    if (prepared.deleted) continue;
    const PrunedLine kept{batch.sourceText(prepared.source), prepared.prunedColumns};
    layOutKept(kept, prepared.pruned, prepared, batch);
    if (prepared.failed) {
      // As prepare would have: nothing is read, sorted or raised behind the failed line.
      batch.lines.resize(i + 1);
      batch.dataEnded = false;
      return;
    }
  }
}
