#include "text/indent_gauge.h"

#include <algorithm>

#include "text/characters.h"

namespace {
constexpr std::size_t shortestMeasured = 3;
}  // namespace

IndentStep IndentGauge::measure(std::string_view line) {
  if (line.size() < shortestMeasured) return IndentStep::notMeasured;
  if (!rules_.bytewise()) return measureUnits(line);
  const std::size_t visible = characters::firstVisible(line);
  return take(visible != std::string_view::npos ? static_cast<std::int16_t>(visible) : lineIndent_);
}

IndentStep IndentGauge::measureUnits(std::string_view line) {
  const auto first = static_cast<unsigned char>(line.front());
  if (first > characters::space && first < 0x80) return take(0);  // visible at once
  if (hasFewerUnits(line, shortestMeasured, rules_)) return IndentStep::notMeasured;
  const LeadingUnits leading = leadingUnits(line, rules_);
  return take(leading.visible ? static_cast<std::int16_t>(std::min(leading.columns, 32767))
                              : lineIndent_);
}

IndentStep IndentGauge::take(std::int16_t lineIndent) {
  lineIndent_ = lineIndent;
  if (lineIndent_ >= minimumIndent_) return IndentStep::measured;
  minimumIndent_ = lineIndent_;
  return IndentStep::newMinimum;
}
