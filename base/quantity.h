#pragma once
// Numbers that say what they count: one template with a tag per kind, so that a row cannot be
// passed for a column, nor a byte offset for a count of columns or a column for a width.

#include <compare>
#include <concepts>

/// Whether quantities of the kind `Tag` add up (a count does, a position or a number does not).
template <class Tag>
concept AdditiveTag = requires {
  requires Tag::additive;
};

/// Whether `Tag` is a position whose steps are quantities of the kind `Tag::Step` (a column on
/// a line, stepped by counts of columns).
template <class Tag>
concept PositionTag = requires { typename Tag::Step; };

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

  /// A position moved by a step, and the step between two positions (templates, so that a
  /// kind without steps never names one).
  template <class Step>
  friend constexpr Quantity operator+(Quantity at, Step step)
    requires PositionTag<Tag> && std::same_as<Step, typename Tag::Step>
  {
    return Quantity(at.value + step.value);
  }
  template <class Step>
  friend constexpr Quantity operator-(Quantity at, Step step)
    requires PositionTag<Tag> && std::same_as<Step, typename Tag::Step>
  {
    return Quantity(at.value - step.value);
  }
  template <class Step>
  constexpr Quantity& operator+=(Step step)
    requires PositionTag<Tag> && std::same_as<Step, typename Tag::Step>
  {
    value += step.value;
    return *this;
  }
  friend constexpr auto operator-(Quantity to, Quantity from)
    requires PositionTag<Tag>
  {
    return typename Tag::Step(to.value - from.value);
  }
};

struct ColumnsTag {
  static constexpr bool additive = true;
};

/// A count of display columns: how wide a piece of text shows, or how deep it is indented.
using Columns = Quantity<ColumnsTag>;

struct LineColumnTag {
  using Step = Columns;
};

/// A 1-based column of a line as it shows (where a unit begins, or one past the last); a
/// left margin is the column at which a line's text begins.
using LineColumn = Quantity<LineColumnTag>;
