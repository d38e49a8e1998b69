#include "text/line_preparer.h"

#include "text/characters.h"
#include "text/pass_settings.h"

LinePreparer::LinePreparer(const PassSettings& settings, Columns minimumIndent,
                           LineColumn leftMargin)
    : targets_{settings.writeFile, settings.lineEnds, settings.printLines},
      minimumIndent_(minimumIndent),
      leftMargin_(leftMargin),
      blankRule_(settings.blankLimit, settings.removeDoubleSpacing),
      rules_(settings.rules),
      bytewise_(settings.rules.bytewise()),
      layout_(settings.rules, settings.breakAll ? Breaks::untilAllFit : Breaks::once) {}

// Inline in both its callers: what it hands back then passes through no memory.
[[gnu::always_inline]] inline LinePreparer::Classified LinePreparer::classify(
    std::string_view line, std::int16_t number, PreparedLine& prepared) {
  prepared.number = number;
  const LineClass found = bytewise_ ? classifyLine(line) : classifyLine(line, rules_);
  Classified classified;
  classified.pruned = found.controlCount > 0;
  prepared.pruned = classified.pruned;
  if (blankRule_.deletes(found)) {
    prepared.deleted = true;
    prepared.rows = classified.pruned ? 2 : 1;  // its report, and the pruned report's row
    return classified;
  }
  prepared.blank = found.blank;
  classified.kept = true;
  classified.blank = found.blank;
  if (found.blank || !classified.pruned) return classified;
  const PrunedLine kept =
      bytewise_ ? prunedLine(line, found, minimumIndent_, pruned_)
                : prunedLine(line, found, rules_, minimumIndent_, pruned_);
  classified.copied = kept.kept.data() == pruned_.data();
  classified.prunedBytes = static_cast<std::size_t>(line.size() - kept.kept.size());
  classified.prunedColumns = kept.columns;
  return classified;
}

void LinePreparer::prepare(std::string_view line, std::int16_t number, PreparedBatch& batch) {
  // Written in place and never read back here: the batch's room was last read by the thread
  // that shows the lines, and a field read back right after it was stored waits for that room
  // to come back to this core.
  PreparedLine& prepared = batch.addLine();
  const Classified classified = classify(line, number, prepared);
  if (classified.kept) {
    layOutKept(classified.textOf(line, pruned_), classified.prunedColumns, classified.pruned, prepared, batch);
  }
}

void LinePreparer::layOutKept(std::string_view kept, Columns prunedColumns, bool pruned,
                              PreparedLine& prepared, PreparedBatch& batch) {
  const LayoutRequest request{leftMargin_, minimumIndent_, prepared.number, prunedColumns};
  // The echo's rows; a blank line's report shares the row of its one-space echo.
  const std::uint16_t rows = layout_.prepare(kept, request, targets_, prepared, batch);
  // The pruned report has a row of its own; a line the screen must see keeps 0.
  prepared.rows = static_cast<std::uint16_t>(rows > 0 && pruned ? rows + 1 : rows);
}

void LinePreparer::classifyAhead(std::string_view line, std::int16_t number, PreparedBatch& batch) {
  PreparedLine& prepared = batch.addLine();
  const Classified classified = classify(line, number, prepared);
  if (!classified.kept) return;
  prepared.source = batch.keep(classified.textOf(line, pruned_));
  prepared.prunedColumns = classified.prunedColumns;
}

void LinePreparer::layOut(PreparedBatch& batch) {
  for (std::size_t i = 0; i < batch.lines.size(); ++i) {
    PreparedLine& prepared = batch.lines[i];
    if (prepared.deleted) continue;
    layOutKept(batch.text(prepared.source), prepared.prunedColumns, prepared.pruned,
               prepared, batch);
    if (prepared.failed) {
      // As prepare would have: nothing is read, classified or raised behind the failed line.
      batch.lines.resize(i + 1);
      batch.dataEnded = false;
      return;
    }
  }
}
