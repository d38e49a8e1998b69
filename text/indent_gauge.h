#pragma once
// The margin survey's measure of indentation, line by line, free of the screen and the files.

#include <cstdint>
#include <string_view>

#include "text/text_rules.h"

/// What one source line did to the survey.
enum class IndentStep : std::uint8_t {
  notMeasured,  ///< shorter than 3 characters
  measured,     ///< measured, no smaller than the smallest so far
  newMinimum,   ///< measured and smaller than every line before it
};

/// Keeps the smallest indentation seen: the count of characters in front of a line's first
/// visible one. A measured line with no visible character counts as the one measured before.
class IndentGauge {
 public:
  /// Measures lines under `rules`: in columns before the first visible unit (UTF-8 clusters,
  /// tabs to their stops), lines shorter than 3 units left out.
  explicit IndentGauge(const TextRules& rules = {}) : rules_(rules) {}

  static constexpr std::int16_t noMeasure = 256;  ///< the start, kept when nothing is smaller

  /// Measures `line` (lines shorter than 3 characters are left out).
  IndentStep measure(std::string_view line);

  std::int16_t minimumIndent() const { return minimumIndent_; }
  /// True once the smallest indentation is 0: no line can make it smaller.
  bool settled() const { return minimumIndent_ == 0; }

 private:
  /// measure, for rules other than one byte one column.
  IndentStep measureUnits(std::string_view line);
  IndentStep take(std::int16_t lineIndent);

  TextRules rules_;
  std::int16_t lineIndent_ = 0;
  std::int16_t minimumIndent_ = noMeasure;
};
