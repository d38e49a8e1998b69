#pragma once
// Small value types of the text console: where a cell is and what colour it has.

#include <cstdint>

#include "base/quantity.h"

/// A screen row, 1 to 25.
struct RowTag {};
using Row = Quantity<RowTag>;

/// A screen column, 1 to 80, or 81 for the pending-wrap state.
struct ColumnTag {};
using Column = Quantity<ColumnTag>;

/// A foreground colour of the 16-colour PC palette; 16 to 31 blink.
struct Colour {
  int value;
  explicit constexpr Colour(int v) : value(v) {}
  friend constexpr bool operator==(Colour, Colour) = default;
};

/// The colours the program uses, by name.
namespace colours {
inline constexpr Colour cyan{3};
inline constexpr Colour lightGrey{7};
inline constexpr Colour lightRed{12};
inline constexpr Colour lightMagenta{13};
inline constexpr Colour yellow{14};
}  // namespace colours

/// A cell position on the screen.
struct CellPosition {
  Row row;
  Column column;
  friend constexpr bool operator==(CellPosition, CellPosition) = default;
};

/// How the text cursor shows: hidden while the program writes, a shape while a key is awaited.
enum class CursorShape : std::uint8_t { hidden, underline, lowerHalf };
