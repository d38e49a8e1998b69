#pragma once
// Numbers that say what they count: one template with a tag per kind, so that a row cannot be
// passed for a column, nor a count of bytes for a count of columns.

#include <compare>
#include <cstddef>

/// Whether quantities of the kind `Tag` add up (a count does, a position or a number does not).
template <class Tag>
concept AdditiveTag = requires {
  requires Tag::additive;
};

/// A number of the kind `Tag`, built explicitly and compared only with its own kind. A tag
/// that says `static constexpr bool additive = true;` also gives sums and differences.
template <class Tag, class Rep = int>
struct Quantity {
  Rep value;
  explicit constexpr Quantity(Rep v) : value(v) {}
  friend constexpr auto operator<=>(Quantity, Quantity) = default;
  friend constexpr bool operator==(Quantity, Quantity) = default;

  friend constexpr Quantity operator+(Quantity a, Quantity b) requires AdditiveTag<Tag> {
    return Quantity(a.value + b.value);
  }
  friend constexpr Quantity operator-(Quantity a, Quantity b) requires AdditiveTag<Tag> {
    return Quantity(a.value - b.value);
  }
  constexpr Quantity& operator+=(Quantity b) requires AdditiveTag<Tag> {
    value += b.value;
    return *this;
  }
  constexpr Quantity& operator-=(Quantity b) requires AdditiveTag<Tag> {
    value -= b.value;
    return *this;
  }
};

struct BytesTag {
  static constexpr bool additive = true;
};
struct ColumnsTag {
  static constexpr bool additive = true;
};

/// A count of bytes of text.
using Bytes = Quantity<BytesTag, std::size_t>;
/// A count of display columns: how wide a piece of text shows.
using Columns = Quantity<ColumnsTag>;
