#include "text/line_classifier.h"

#include <limits>

#include "base/byte_find.h"
#include "text/characters.h"

namespace {
/// `line` less the `units` (offset and length) flagged `pruned`, all before `visible`: the
/// tail from the first unit kept when the pruned ones all come first, otherwise the kept
/// units and the rest copied into `scratch`.
template <typename EachUnit>
std::string_view withoutPruned(std::string_view line, std::size_t visible, EachUnit eachUnit,
                               std::string& scratch) {
  std::size_t keptFrom = visible;  // where the first kept unit begins
  bool gap = false;                // a pruned unit after a kept one
  eachUnit([&](std::size_t at, std::size_t, bool pruned) {
    if (!pruned && keptFrom == visible) keptFrom = at;
    if (pruned && keptFrom != visible) gap = true;
  });
  if (!gap) return line.substr(keptFrom);
  scratch.clear();
  eachUnit([&](std::size_t at, std::size_t bytes, bool pruned) {
    if (!pruned) scratch.append(line.substr(at, bytes));
  });
  scratch.append(line.substr(visible));
  return scratch;
}
}  // namespace

LineClass classifyLine(std::string_view line) {
  // The first visible byte, and the control bytes before it (the space is neither).
  const byte_scan::Lead lead = byte_scan::lead<characters::space>(
      reinterpret_cast<const unsigned char*>(line.data()), line.size());
  if (lead.firstAbove == line.size()) return LineClass{.blank = true};
  return LineClass{.controlCount = static_cast<std::int16_t>(lead.belowBefore)};
}

PrunedLine prunedLine(std::string_view line, LineClass lineClass, Columns commonIndent,
                      std::string& scratch) {
  if (lineClass.controlCount == 0) return {line, Columns{0}};
  const std::size_t visible = characters::firstVisible(line);
  Columns columns{0};
  const auto eachByte = [&](auto&& take) {
    columns = Columns{0};
    for (std::size_t at = 0; at < visible; ++at) {
      const bool control = static_cast<unsigned char>(line[at]) < characters::space;
      if (control && narrowColumns(at) < commonIndent) columns += Columns{1};
      take(at, std::size_t{1}, control);
    }
  };
  const std::string_view kept = withoutPruned(line, visible, eachByte, scratch);
  return {kept, columns};
}

LineClass classifyLine(std::string_view line, const TextRules& rules) {
  if (line.empty()) return LineClass{.blank = true};
  // A line that starts with a visible ASCII character has nothing to prune.
  const auto first = static_cast<unsigned char>(line.front());
  if (first > characters::space && first < 0x80) return LineClass{};
  const LeadingUnits leading = leadingUnits(line, rules);
  if (!leading.visible) return LineClass{.blank = true};
  return LineClass{.controlCount = static_cast<std::int16_t>(leading.controls)};
}

PrunedLine prunedUnits(std::string_view line, const TextRules& rules, Columns commonIndent,
                       std::string& scratch) {
  const std::size_t visible = leadingUnits(line, rules).bytes;
  Columns prunedColumns{0};
  const auto eachUnit = [&](auto&& take) {
    prunedColumns = Columns{0};
    LineColumn column{1};
    for (std::size_t at = 0; at < visible;) {
      const Grapheme unit = unitAt(line, at, column, rules);
      const bool control =
          unit.kind == GraphemeKind::control || unit.kind == GraphemeKind::c1Control;
      if (control && column - LineColumn{1} < commonIndent) prunedColumns += unit.width;
      take(at, unit.bytes, control);
      column += unit.width;
      at += unit.bytes;
    }
  };
  const std::string_view kept = withoutPruned(line, visible, eachUnit, scratch);
  return {kept, prunedColumns};
}

bool BlankRule::deletes(const LineClass& lineClass) {
  if (!lineClass.blank) {
    blankRun_ = 0;
  } else if (blankRun_ < std::numeric_limits<std::int16_t>::max()) {
    // Held at its top: a run of 32,768 blank lines must not wrap round to a kept one.
    ++blankRun_;
  }
  return blankRun_ > blankLimit_ || (removeDoubleSpacing_ && blankRun_ == 1);
}
