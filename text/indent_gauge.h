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

/// Keeps the smallest indentation seen: the columns in front of a line's first visible
/// character. A measured line with no visible character counts as the one measured before.
class IndentGauge {
 public:
  /// Measures lines under `rules`: in columns before the first visible unit (UTF-8 clusters,
  /// tabs to their stops), lines shorter than 3 units left out.
  explicit IndentGauge(const TextRules& rules = {}) : rules_(rules) {}

  static constexpr Columns noMeasure{256};  ///< the start, kept when nothing is smaller

  /// Measures `line` (lines shorter than 3 characters are left out).
  IndentStep measure(std::string_view line);

  Columns minimumIndent() const { return minimumIndent_; }
  /// True once the smallest indentation is 0: no line can make it smaller.
  bool settled() const { return minimumIndent_ == Columns{0}; }

 private:
  /// measure, for rules other than one byte one column.
  IndentStep measureUnits(std::string_view line);
  IndentStep take(Columns lineIndent);

  TextRules rules_;
  Columns lineIndent_{0};
  Columns minimumIndent_ = noMeasure;
};
