/*
 * Runs tables of typed answers and numbers through the answer conversions and compares values and
 * error numbers exactly, with no tolerance. Most tables go row by row through expectOutcome, which
 * turns a returned value or a raised RunError into expectations; SCOPED_TRACE names the row in a
 * failure. The first test chains the conversions as a dialog does, feeding the value read from the
 * text to the count and the margin. The later ones take a single conversion to its limits: digits,
 * length, rounding, range and bytes outside the letters.
 */
#include "base/answer_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "base/run_error.h"

namespace {

// Stands for "no error" in the tables: a row that holds it fails as soon as its call raises a
// RunError with a number other than 0.
constexpr int none = 0;

// Checks that `call` returns `expected`, or raises error number `error` when that is not none.
// Returns whether the call returned.
template <typename Call>
bool expectOutcome(Call call, double expected, int error) {
  // A double holds the int results of nearestInteger and marginFromValue exactly, so one helper
  // serves them and numericValue alike.
  double result = 0;
  try {
    result = call();
  } catch (const RunError& raised) {
    // `expected` is not looked at on this path, so the 0 in the value column of an error row is
    // only a filler.
    EXPECT_EQ(raised.number().value, error);
    return false;
  }
  // Catches the call that should have raised but returned: with error 6 expected, 6 against 0
  // fails here and the message shows the value that came back.
  EXPECT_EQ(error, none) << "returned " << result;
  EXPECT_EQ(result, expected);
  return true;
}

// An answer through all three steps of the dialog: its value, the count and the margin.
struct DialogCase {
  std::string answer;
  double value;
  // When this is not none, the four fields after it are not checked, since there is no value to go
  // on with.
  int valueError;  // error of numericValue, or none
  int nearest;
  int nearestError;  // error of nearestInteger, or none
  int margin;
  int marginError;  // error of marginFromValue, or none
};

// "-2.5" shows how the steps differ: the count is -2, the half going to the even neighbour, while
// the margin takes the floor -3 and drops the sign, giving 3. "32768" is a valid value but too
// large for both integers; "-32768" still fits as a count, yet its margin would be 32768 and
// raises 6.
TEST(AnswerConversion, AnswersGiveTheirValueCountAndMargin) {
  const DialogCase cases[] = {
      {"3", 3, none, 3, none, 3, none},
      {" 3", 3, none, 3, none, 3, none},
      {"3abc", 3, none, 3, none, 3, none},
      {"abc", 0, none, 0, none, 0, none},
      {"-1", -1, none, -1, none, 1, none},
      {"2.5", 2.5, none, 2, none, 2, none},
      {"3.5", 3.5, none, 4, none, 3, none},
      {"-0.4", -0.4, none, 0, none, 1, none},
      {"-2.5", -2.5, none, -2, none, 3, none},
      {"0.7", 0.7, none, 1, none, 0, none},
      {"1e3", 1000, none, 1000, none, 1000, none},
      {"1 5", 15, none, 15, none, 15, none},
      {"&H10", 16, none, 16, none, 16, none},
      {"&HFFFF", -1, none, -1, none, 1, none},
      {"32768", 32768, none, 0, 6, 0, 6},
      {"-32768", -32768, none, -32768, none, 0, 6},
      {"1e400", 0, 6, 0, none, 0, none},
      {"2.5%", 0, 13, 0, none, 0, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("answer \"" + c.answer + "\"");
    double value = 0;
    // The lambda also stores the result, so that the two later steps work on the value really read
    // and not on the table's.
    if (!expectOutcome([&] { return value = numericValue(Text(c.answer)); }, c.value,
                       c.valueError)) {
      continue;
    }
    expectOutcome([&] { return nearestInteger(value); }, c.nearest, c.nearestError);
    expectOutcome([&] { return marginFromValue(value); }, c.margin, c.marginError);
  }
}

struct ValueCase {
  std::string answer;
  double value;
  int error;  // or none
};

// Error 6 marks a number out of range, 13 a whole-number suffix the value does not suit. "&H8000"
// reads as -32768 because 16 bits are taken as signed; "&H0000FFFF" passes since leading zeros do
// not count, while "&H10000" needs a 17th bit and raises 6. "&177777" is octal for 65535, hence
// -1. "1 . 5 e 1" loses its blanks and gives 15, but a blank ends a hexadecimal number: "&H1 0" is
// 1.
TEST(AnswerConversion, NumericValueFollowsTheReadingRules) {
  const ValueCase cases[] = {
      // blanks before and inside a decimal number
      {"  \t3", 3, none},
      {"\r\n 7", 7, none},
      {"1 2", 12, none},
      {"- 5", -5, none},
      {"1 . 5 e 1", 15, none},
      // signs
      {"+3", 3, none},
      {"--3", 0, none},
      {"+-3", 0, none},
      {"-", 0, none},
      // the point and the end of the number
      {".5", 0.5, none},
      {"-.25", -0.25, none},
      {"5.", 5, none},
      {".", 0, none},
      {"1.2.3", 1.2, none},
      {"0.05", 0.05, none},
      {"007", 7, none},
      {"", 0, none},
      // exponents: E or D in either case, a sign, maybe no digit at all
      {"1d2", 100, none},
      {"1D2", 100, none},
      {"1E2", 100, none},
      {"2.5e-1", 0.25, none},
      {"4e+1", 40, none},
      {"1e", 1, none},
      {"1e-", 1, none},
      {"3dogs", 3, none},
      {"3eggs", 3, none},
      {"0e99999999999", 0, none},
      {"e5", 0, none},
      // hexadecimal and octal: no blanks inside, signed 16 bits, a bare prefix is 0
      {"&h10", 16, none},
      {"&Hff", 255, none},
      {"&H7FFF", 32767, none},
      {"&H8000", -32768, none},
      {"&H0000FFFF", -1, none},
      {"&H10000", 0, 6},
      {"&H", 0, none},
      {"&", 0, none},
      {"&H 10", 0, none},
      {"&H1 0", 1, none},
      {"&HG", 0, none},
      {"&O17", 15, none},
      {"&o17", 15, none},
      {"&17", 15, none},
      {"&177777", -1, none},
      {"&200000", 0, 6},
      {"&18", 1, none},
      {"&8", 0, none},
      {"  &H10", 16, none},
      {"-&H10", 0, none},
      // the range of a double
      {"1e308", 1e308, none},
      {"1.7976931348623157e308", 1.7976931348623157e308, none},
      {"1e309", 0, 6},
      {"-1e309", 0, 6},
      {"1.8e308", 0, 6},
      {"1e99999999999", 0, 6},
      {"1e-400", 0, none},
      {"-1e-400", 0, none},
      {"1e-300", 1e-300, none},
      // whole-number suffixes
      {"2%", 2, none},
      {"2.5%", 0, 13},
      {"-32768%", -32768, none},
      {"32767%", 32767, none},
      {"32768%", 0, 13},
      {"-32769%", 0, 13},
      {"1e4%", 10000, none},
      {"2 %", 2, none},
      {"2.5 %", 0, 13},
      {"-0", 0, none},
      {"2&", 2, none},
      {"2147483647&", 2147483647, none},
      {"2147483648&", 0, 13},
      {"-2147483648&", -2147483648.0, none},
      {"0.5&", 0, 13},
      {"%", 0, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("answer \"" + c.answer + "\"");
    double value = -12345;
    if (expectOutcome([&] { return value = numericValue(Text(c.answer)); }, c.value, c.error)) {
      // EXPECT_EQ holds -0.0 and 0.0 equal, so only the sign bit shows whether "-0" or "-1e-400"
      // came back as a negative zero.
      EXPECT_FALSE(value == 0 && std::signbit(value)) << "a zero reads as +0";
    }
  }
}

TEST(AnswerConversion, UsesAtMostEighteenSignificantDigits) {
  const ValueCase cases[] = {
      // A 19th digit moves the point but adds no precision.
      {"1234567890123456789", 1234567890123456780.0, none},
      {"1234567890123456789012", 1.23456789012345678e21, none},
      {"99999999999999999999999", 9.99999999999999999e22, none},
      // 2^53 + 1 lies halfway between two doubles: with 18 digits it goes to the even one;
      // the 19th digit ("...001") that would tip it upwards is not used.
      {"9007199254740993.01", 9007199254740994.0, none},
      {"9007199254740993.001", 9007199254740992.0, none},
      // Leading zeros are not significant.
      {"0.000000000000000000001", 1e-21, none},
      {"000000000000000000000000042", 42, none},
      {"0.1234567890123456789", 0.123456789012345678, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("answer \"" + c.answer + "\"");
    // Called without expectOutcome: every row here expects a value, and a RunError would leave the
    // test body and fail it.
    EXPECT_EQ(numericValue(Text(c.answer)), c.value);
  }
}

TEST(AnswerConversion, LooksAtNoMoreThanTheFirst255Bytes) {
  // The "1" is byte 255 and still counts; the "2" is byte 256 and is dropped, so the answer reads
  // as 1 and not 12.
  EXPECT_EQ(numericValue(Text(std::string(254, ' ') + "12")), 1);
  EXPECT_EQ(numericValue(Text(std::string(255, ' ') + "12")), 0);
  // The exponent lies wholly past byte 255, so both texts must give the same number, about 1.1e254
  // and well within a double.
  EXPECT_EQ(numericValue(Text(std::string(255, '1') + "e5")),
            numericValue(Text(std::string(255, '1'))));
}

struct IntegerCase {
  double value;
  int result;
  int error;  // or none
};

TEST(AnswerConversion, NearestIntegerRoundsHalvesToEven) {
  const IntegerCase cases[] = {
      {2.5, 2, none},
      {3.5, 4, none},
      {-0.5, 0, none},
      {-2.5, -2, none},
      {0.49999999999999994, 0, none},
      {1.5, 2, none},
      {-1.5, -2, none},
      {2.6, 3, none},
      {-2.6, -3, none},
      {32767.0, 32767, none},
      {32767.4, 32767, none},
      {32767.5, 0, 6},
      {-32768.5, -32768, none},
      {-32768.6, 0, 6},
      {40000.0, 0, 6},
      {1e300, 0, 6},
      {-INFINITY, 0, 6},
      {NAN, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    expectOutcome([&] { return nearestInteger(c.value); }, c.result, c.error);
  }
}

// The negative fractions tell a floor from a cut towards zero: -0.4 must give -1, not 0.
TEST(AnswerConversion, FloorIsTheLargestWholeNumberNotAbove) {
  const std::pair<double, double> cases[] = {
      {-0.4, -1}, {-2.5, -3}, {7.9, 7}, {7.0, 7}, {-7.0, -7}, {0.0, 0},
  };
  for (const auto& [value, floor] : cases) EXPECT_EQ(floorOf(value), floor) << value;
}

// The floor comes before the sign is dropped: -2.5 gives 3, where the other order would give 2. It
// also decides the range: 32767.9 falls to 32767 and fits, but -32767.5 falls to -32768, whose
// absolute value is one too many.
TEST(AnswerConversion, MarginIsTheNearestIntegerOfTheAbsoluteFloor) {
  const IntegerCase cases[] = {
      {-0.4, 1, none},        {0.7, 0, none},          {-2.5, 3, none},  {20.9, 20, none},
      {32767.9, 32767, none}, {-32767.0, 32767, none}, {-32767.5, 0, 6}, {-32768.0, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    expectOutcome([&] { return marginFromValue(c.value); }, c.result, c.error);
  }
}

// Neither case nor blanks are touched: "Y" stays a capital and " n" gives the blank. An empty
// answer gives an empty text.
TEST(AnswerConversion, FirstLetterKeepsOneCharacter) {
  const std::pair<const char*, const char*> cases[] = {
      {"yes", "y"}, {"Y", "Y"}, {"", ""}, {" n", " "}, {"\xe9t\xe9", "\xe9"},
  };
  for (const auto& [answer, letter] : cases) EXPECT_EQ(firstLetter(answer).str(), letter);
}

// The characters next to the letters, ` and { around a to z, @ and [ around A to Z, catch a range
// that is one too wide. Bytes above 127 must stay as they are, and the row with a zero byte gives
// its length so that the "b" behind the zero is compared as well.
TEST(AnswerConversion, CapitalsRaiseOnlyTheLettersAToZ) {
  const std::pair<std::string, std::string> cases[] = {
      {"c:\\doc\\memo.txt", "C:\\DOC\\MEMO.TXT"},
      {"az`{@[", "AZ`{@["},
      {"\x81\xe9\xff", "\x81\xe9\xff"},
      {std::string("a\0b", 3), std::string("A\0B", 3)},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(capitals(Text(text)).str(), expected);
}

TEST(AnswerConversion, ErrorsCarryTheCurrentProgramStep) {
  // Must be a named object: a temporary would end with its own statement, before the conversion
  // raises the error that is to carry step 440.
  const StepScope step(ProgramStep{440});
  try {
    numericValue("1e999");
    // Without it the test would pass when nothing is raised, as the checks stand only in the
    // handler.
    FAIL() << "no error raised";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), errors::overflow);
    EXPECT_EQ(error.line(), ProgramStep{440});
  }
}

}  // namespace
