#include "text/line_classifier.h"

#include <limits>

#include "base/byte_find.h"
#include "text/characters.h"

namespace {
// A line this short whose first byte is not visible is blank without a scan.
constexpr std::size_t shortLine = 3;
}  // namespace

LineClass classifyLine(std::string_view line) {
  if (line.empty()) return LineClass{.blank = true};
  const auto first = static_cast<unsigned char>(line.front());
  if (!characters::isVisible(first) && line.size() < shortLine) return LineClass{.blank = true};
  // The first visible byte, and the control bytes before it (the space is neither).
  const byte_scan::Lead lead = byte_scan::lead<characters::space>(
      reinterpret_cast<const unsigned char*>(line.data()), line.size());
  if (lead.firstAbove == line.size()) return LineClass{.blank = true};
  return LineClass{.controlCount = static_cast<std::int16_t>(lead.belowBefore)};
}

std::string_view prunedLine(std::string_view line, LineClass lineClass) {
  return line.substr(static_cast<std::size_t>(lineClass.controlCount));
}

LineClass classifyLine(std::string_view line, const TextRules& rules) {
  if (line.empty()) return LineClass{.blank = true};
  // A line that starts with a visible ASCII character has nothing to prune.
  const auto first = static_cast<unsigned char>(line.front());
  if (first > characters::space && first < 0x80) return LineClass{};
  const LeadingUnits leading = leadingUnits(line, rules);
  if (!leading.visible) return LineClass{.blank = true};
  // A line whose first unit is not visible is blank when it holds fewer than three units;
  // one with two units or more in front of its first visible one holds three.
  if (leading.units == 1 && hasFewerUnits(line, shortLine, rules)) {
    return LineClass{.blank = true};
  }
  return LineClass{.controlCount = static_cast<std::int16_t>(leading.controls)};
}

PrunedLine prunedUnits(std::string_view line, LineClass lineClass, const TextRules& rules) {
  std::size_t at = 0;
  int column = 1;
  for (int unit = 0; unit < lineClass.controlCount && at < line.size(); ++unit) {
    const Grapheme pruned = unitAt(line, at, column, rules);
    column += pruned.width.value;
    at += pruned.bytes;
  }
  return {line.substr(at), static_cast<std::int16_t>(column - 1)};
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
