/*
 * Measures a line's indentation by bytes or by units; both ways end in take, whose stored indent
 * stands in for later lines without visible text.
 */
#include "text/indent_gauge.h"

#include "text/characters.h"

namespace {
constexpr std::size_t shortestMeasured = 3;
}  // namespace

IndentStep IndentGauge::measure(std::string_view line) {
  // Also guards measureUnits, which reads the first three bytes unchecked.
  if (line.size() < shortestMeasured) return IndentStep::notMeasured;
  if (!rules_.bytewise()) return measureUnits(line);
  const std::size_t visible = characters::firstVisible(line);
  // lineIndent_ starts at 0, so a blank first line makes the minimum 0.
  return take(visible != std::string_view::npos ? narrowColumns(visible) : lineIndent_);
}

IndentStep IndentGauge::measureUnits(std::string_view line) {
  const auto byte = [line](std::size_t at) { return static_cast<unsigned char>(line[at]); };
  // A visible ASCII character first, and two more ASCII bytes: three units, visible at once.
  if (byte(0) > characters::space && byte(0) < 0x80 && byte(1) < 0x80 && byte(2) < 0x80) {
    return take(Columns{0});
  }
  // Three bytes may be one unit, such as a lone UTF-8 ideograph.
  if (hasFewerUnits(line, shortestMeasured, rules_)) return IndentStep::notMeasured;
  const LeadingUnits leading = leadingUnits(line, rules_);
  return take(leading.visible ? leading.columns : lineIndent_);
}

IndentStep IndentGauge::take(Columns lineIndent) {
  lineIndent_ = lineIndent;
  // From the start, indents 8, 4, 4 give newMinimum, newMinimum, measured.
  if (lineIndent_ >= minimumIndent_) return IndentStep::measured;
  minimumIndent_ = lineIndent_;
  return IndentStep::newMinimum;
}
