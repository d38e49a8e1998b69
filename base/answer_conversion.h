#pragma once
// Turning answers into what the dialog needs: first letters, capitals and numbers.

#include <cstdint>

#include "base/bounded_text.h"

/// The first character of `answer`, or the empty text.
Text firstLetter(const Text& answer);
/// `text` with the bytes a to z lowered by 32 to A to Z; every other byte stays.
Text capitals(const Text& text);
/// The numeric value of an answer; error 6 when too large for a double, 13 for a "%" or "&"
/// suffix after a number that does not fit it.
double numericValue(const Text& answer);
/// The nearest 16-bit integer, exact halves to the even neighbour; error 6 outside the range.
std::int16_t nearestInteger(double value);
/// The largest whole number not above `value`.
double floorOf(double value);
/// The margin read from a value: the nearest integer of the absolute value of its floor.
std::int16_t marginFromValue(double value);
