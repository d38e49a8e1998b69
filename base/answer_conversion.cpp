#include "base/answer_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "base/ascii.h"

namespace {
// Only the first 255 bytes of an answer take part in its numeric value.
constexpr std::size_t lookedAtBytes = 255;
// Digits beyond this many significant ones still move the decimal point but add no precision.
constexpr std::size_t significantDigits = 18;
// An exponent is counted no further than this: far past any double, far from int limits.
constexpr long exponentCap = 100000;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads an answer from left to right.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text.substr(0, lookedAtBytes)) {}
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void advance() { ++at_; }
  void skipBlanks() {
    while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
  }
  /// Takes the next character when it is `a` or `b`.
  bool take(char a, char b) {
    if (at_ >= text_.size() || (text_[at_] != a && text_[at_] != b)) return false;
    advance();
    return true;
  }
  bool take(char c) { return take(c, c); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The value of one digit in `radix` (8 or 16), or -1 when `c` is not such a digit.
int radixDigit(char c, int radix) {
  int value = -1;
  if (isDigit(c)) value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < radix ? value : -1;
}

// After "&": hexadecimal after H, octal after O or directly; the 16 bits taken as signed.
double readRadixNumber(Scanner& in) {
  int radix = 8;
  if (in.take('H', 'h')) {
    radix = 16;
  } else {
    in.take('O', 'o');
  }
  long value = 0;
  for (int digit = radixDigit(in.peek(), radix); digit >= 0; digit = radixDigit(in.peek(), radix)) {
    value = value * radix + digit;
    if (value > 0xFFFF) raiseError(errors::overflow);
    in.advance();
  }
  return static_cast<double>(value >= 0x8000 ? value - 0x10000 : value);
}

// A decimal number taken apart: its significant digits and the power of ten behind them.
struct DecimalNumber {
  bool negative = false;
  bool sawDigit = false;
  std::string digits;  // at most significantDigits, no leading zero
  long exponent = 0;   // value = digits * 10^exponent
};

// The digits of the mantissa, with at most one decimal point; blanks between them are ignored.
void readMantissa(Scanner& in, DecimalNumber& number) {
  bool afterPoint = false;
  for (in.skipBlanks();; in.skipBlanks()) {
    const char c = in.peek();
    if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else if (isDigit(c)) {
      number.sawDigit = true;
      const bool leadingZero = c == '0' && number.digits.empty();
      const bool kept = !leadingZero && number.digits.size() < significantDigits;
      if (kept) number.digits.push_back(c);
      if (afterPoint && (kept || leadingZero)) --number.exponent;
      if (!afterPoint && !kept && !leadingZero) ++number.exponent;
    } else {
      return;
    }
    in.advance();
  }
}

// The exponent after E or D (either case): an optional sign and digits, maybe none.
void readExponent(Scanner& in, DecimalNumber& number) {
  if (!in.take('E', 'e') && !in.take('D', 'd')) return;
  in.skipBlanks();
  const bool negative = in.peek() == '-';
  in.take('+', '-');
  long exponent = 0;
  for (in.skipBlanks(); isDigit(in.peek()); in.skipBlanks()) {
    exponent = std::min(exponentCap, exponent * 10 + (in.peek() - '0'));
    in.advance();
  }
  number.exponent += negative ? -exponent : exponent;
}

DecimalNumber readDecimal(Scanner& in) {
  DecimalNumber number;
  number.negative = in.peek() == '-';
  in.take('+', '-');
  readMantissa(in, number);
  readExponent(in, number);
  in.skipBlanks();
  return number;
}

// The double nearest to the number, by the library's correctly rounded conversion.
double toDouble(const DecimalNumber& number) {
  if (number.digits.empty()) return 0.0;
  const std::string clean =
      (number.negative ? "-" : "") + number.digits + "e" + std::to_string(number.exponent);
  errno = 0;
  const double value = std::strtod(clean.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(value)) raiseError(errors::overflow);
  return value == 0.0 ? 0.0 : value;
}

bool isWhole(double value) {
  return std::floor(value) == value;
}

// A "%" or "&" right behind a number asks for a whole number of 16 or 32 bits.
void checkSuffix(char suffix, double value) {
  const bool fitsInteger = isWhole(value) && value >= -32768.0 && value <= 32767.0;
  const bool fitsLong = isWhole(value) && value >= -2147483648.0 && value <= 2147483647.0;
  if (suffix == '%' && !fitsInteger) raiseError(errors::typeMismatch);
  if (suffix == '&' && !fitsLong) raiseError(errors::typeMismatch);
}
}  // namespace

Text firstLetter(const Text& answer) {
  return answer.left(1);
}

Text capitals(const Text& text) {
  std::string bytes = text.str();
  for (char& c : bytes) c = ascii::upper(c);
  return Text(bytes);
}

double numericValue(const Text& answer) {
  Scanner in(answer.view());
  in.skipBlanks();
  if (in.take('&')) return readRadixNumber(in);
  const DecimalNumber number = readDecimal(in);
  if (!number.sawDigit) return 0.0;
  const double value = toDouble(number);
  checkSuffix(in.peek(), value);
  return value;
}

std::int16_t nearestInteger(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  double nearest = fraction < 0.5 ? lower : lower + 1.0;
  if (fraction == 0.5 && std::fmod(lower, 2.0) == 0.0) nearest = lower;
  if (!(nearest >= -32768.0 && nearest <= 32767.0)) raiseError(errors::overflow);
  return static_cast<std::int16_t>(nearest);
}

double floorOf(double value) {
  return std::floor(value);
}

std::int16_t marginFromValue(double value) {
  return nearestInteger(std::fabs(floorOf(value)));
}
