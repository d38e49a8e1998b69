#include "base/quantity.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "base/run_error.h"

namespace {
template <class A, class B>
concept Addable = requires(A a, B b) {
  a + b;
};

template <class A, class B>
concept Subtractable = requires(A a, B b) {
  a - b;
};

// Kinds never turn into one another, nor come from a bare number without being named.
static_assert(!std::is_convertible_v<LineColumn, Columns> &&
              !std::is_constructible_v<Columns, LineColumn>);
static_assert(!std::is_convertible_v<ErrorNumber, ProgramStep>);
static_assert(!std::is_convertible_v<int, Columns> && !std::is_convertible_v<int, LineColumn>);
static_assert(!std::is_convertible_v<std::size_t, Columns>);
// Counts add up; numbers that name something do not.
static_assert(Addable<Columns, Columns> && !Addable<ErrorNumber, ErrorNumber>);
// A position moves by a count, two positions are a count apart; positions do not add up, and a
// count is not moved by a position.
static_assert(Addable<LineColumn, Columns> && !Addable<LineColumn, LineColumn>);
static_assert(!Addable<Columns, LineColumn> && !Subtractable<Columns, LineColumn>);
static_assert(std::is_same_v<decltype(LineColumn{9} - LineColumn{4}), Columns>);
static_assert(std::is_same_v<decltype(LineColumn{9} - Columns{4}), LineColumn>);

TEST(Quantity, CountsAddAndCompareWithinTheirKind) {
  Columns width{3};
  width += Columns{2};
  EXPECT_EQ(width, Columns{5});
  EXPECT_EQ(width - Columns{5}, Columns{0});
  LineColumn column{70};
  column += width;
  EXPECT_EQ(column, LineColumn{75});
  EXPECT_EQ(column - LineColumn{70}, width);
  EXPECT_LT(column - width, column);
}
}  // namespace
