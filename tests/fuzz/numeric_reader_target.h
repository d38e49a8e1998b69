#pragma once
// Fuzz target: any answer of up to 300 bytes read as a number, rounded to a 16-bit integer
// and turned into a margin; each result is checked against a plain reading of the rules.

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "fuzz_support.h"
#include "base/answer_conversion.h"
#include "base/bounded_text.h"

namespace numeric_reader {

constexpr std::size_t longestAnswer = 300;
constexpr std::size_t lookedAt = 255;
constexpr std::size_t exactDigits = 18;

/// A value or the number of the error raised instead.
struct Outcome {
  double value = 0;
  int error = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

template <typename Step>
Outcome outcomeOf(Step step) {
  try {
    return Outcome{step(), 0};
  } catch (const RunError& error) {
    return Outcome{0, error.number().value};
  }
}

inline bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

FUZZ_CHECKER inline std::string withoutBlanks(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (!isBlank(c)) out += c;
  }
  return out;
}

/// The decimal number at the start of `s` (no blanks in it) in the form strtod reads, the
/// count of its significant digits, and the character behind it.
struct DecimalText {
  std::string number;
  int significant = 0;
  bool sawDigit = false;
  char behind = 0;
};

FUZZ_CHECKER inline void takeDigits(std::string_view s, std::size_t& at, DecimalText& decimal,
                                    bool count) {
  for (; at < s.size() && isDigit(s[at]); ++at) {
    decimal.sawDigit = decimal.sawDigit || count;
    if (count && (s[at] != '0' || decimal.significant > 0)) ++decimal.significant;
    decimal.number += s[at];
  }
}

FUZZ_CHECKER inline DecimalText decimalText(std::string_view s) {
  DecimalText decimal;
  std::size_t at = 0;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) decimal.number += s[at++];
  takeDigits(s, at, decimal, true);
  if (at < s.size() && s[at] == '.') decimal.number += s[at++];
  takeDigits(s, at, decimal, true);
  if (at < s.size() && std::string_view("EeDd").find(s[at]) != std::string_view::npos) {
    decimal.number += 'e';
    ++at;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) decimal.number += s[at++];
    const std::size_t before = decimal.number.size();
    takeDigits(s, at, decimal, false);
    if (decimal.number.size() == before) decimal.number += '0';
  }
  decimal.behind = at < s.size() ? s[at] : '\0';
  return decimal;
}

/// The radix number after "&": hexadecimal, octal, 16 bits taken as signed; error 6 past FFFF.
FUZZ_CHECKER inline Outcome radixValue(std::string_view s) {
  int radix = 8;
  std::size_t at = 0;
  if (at < s.size() && (s[at] == 'H' || s[at] == 'h')) {
    radix = 16;
    ++at;
  } else if (at < s.size() && (s[at] == 'O' || s[at] == 'o')) {
    ++at;
  }
  long value = 0;
  for (; at < s.size(); ++at) {
    const char c = s[at];
    const std::string_view digits = radix == 16 ? "0123456789abcdef" : "01234567";
    const std::size_t d = digits.find(static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c));
    if (d == std::string_view::npos) break;
    value = value * radix + static_cast<long>(d);
    if (value > 0xFFFF) return Outcome{0, errors::overflow.value};
  }
  return Outcome{static_cast<double>(value >= 0x8000 ? value - 0x10000 : value), 0};
}

inline bool isWhole(double v, double low, double high) {
  return std::floor(v) == v && v >= low && v <= high;
}

/// The numeric value by the reading rules, for an answer of at most 255 bytes.
inline std::optional<Outcome> expectedValue(std::string_view answer) {
  const std::size_t first = answer.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos) return Outcome{};
  if (answer[first] == '&') return radixValue(answer.substr(first + 1));
  const DecimalText decimal = decimalText(withoutBlanks(answer));
  if (!decimal.sawDigit) return Outcome{};
  errno = 0;
  const double value = std::strtod(decimal.number.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(value)) return Outcome{0, errors::overflow.value};
  if (decimal.significant > static_cast<int>(exactDigits)) return std::nullopt;  // rounded
  if (decimal.behind == '%' && !isWhole(value, -32768, 32767)) {
    return Outcome{0, errors::typeMismatch.value};
  }
  if (decimal.behind == '&' && !isWhole(value, -2147483648.0, 2147483647.0)) {
    return Outcome{0, errors::typeMismatch.value};
  }
  return Outcome{value, 0};
}

inline Outcome expectedNearest(double value) {
  std::fesetround(FE_TONEAREST);
  const double nearest = std::nearbyint(value);
  if (nearest < -32768 || nearest > 32767) return Outcome{0, errors::overflow.value};
  return Outcome{nearest, 0};
}

inline void checkConversions(double value) {
  const Outcome nearest = outcomeOf([&] { return double(nearestInteger(value)); });
  require(nearest == expectedNearest(value), "nearestInteger differs from round-half-even");
  const Outcome margin = outcomeOf([&] { return double(marginFromValue(value)); });
  require(margin == expectedNearest(std::fabs(std::floor(value))), "marginFromValue differs");
  require(floorOf(value) == std::floor(value), "floorOf differs");
}

/// Reads the first 300 bytes as an answer; errors 6 and 13 are the only ones allowed.
inline void run(std::string_view bytes) {
  const Text answer(bytes.substr(0, longestAnswer));
  const Outcome read = outcomeOf([&] { return numericValue(answer); });
  require(read.error == 0 || read.error == errors::overflow.value ||
              read.error == errors::typeMismatch.value,
          "numericValue raised an error other than 6 and 13");
  require(read == outcomeOf([&] { return numericValue(answer.left(lookedAt)); }),
          "bytes past the 255th changed the value");
  const std::optional<Outcome> expected = expectedValue(answer.left(lookedAt).view());
  if (expected) {
    require(read == *expected, "numericValue differs from the reading rules");
  } else if (read.error == 0) {
    require(std::isfinite(read.value), "a value that is not finite");
  }
  if (read.error == 0) checkConversions(read.value);
}

}  // namespace numeric_reader
