#include "base/quantity.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "base/run_error.h"

namespace {
template <class A, class B>
concept Addable = requires(A a, B b) {
  a + b;
};

// Kinds never turn into one another, nor come from a bare number without being named.
static_assert(!std::is_convertible_v<Bytes, Columns> && !std::is_constructible_v<Columns, Bytes>);
static_assert(!std::is_convertible_v<ErrorNumber, ProgramLine>);
static_assert(!std::is_convertible_v<int, Columns>);
// Counts add up; numbers that name something do not.
static_assert(Addable<Columns, Columns> && Addable<Bytes, Bytes>);
static_assert(!Addable<Columns, Bytes> && !Addable<ErrorNumber, ErrorNumber>);

TEST(Quantity, CountsAddAndCompareWithinTheirKind) {
  Columns width{3};
  width += Columns{2};
  EXPECT_EQ(width, Columns{5});
  EXPECT_EQ(width - Columns{5}, Columns{0});
  EXPECT_LT(Bytes{1}, Bytes{2});
}
}  // namespace
