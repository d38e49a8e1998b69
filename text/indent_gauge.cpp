#include "text/indent_gauge.h"

#include "text/characters.h"

namespace {
constexpr std::size_t shortestMeasured = 3;
}  // namespace

IndentStep IndentGauge::measure(std::string_view line) {
  if (line.size() < shortestMeasured) return IndentStep::notMeasured;
  const std::size_t visible = characters::firstVisible(line);
  if (visible != std::string_view::npos) lineIndent_ = static_cast<std::int16_t>(visible);
  if (lineIndent_ >= minimumIndent_) return IndentStep::measured;
  minimumIndent_ = lineIndent_;
  return IndentStep::newMinimum;
}
