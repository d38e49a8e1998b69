#pragma once
// How many screen rows a run of clusters takes, by the row's width alone: the rule the screen
// follows, for whatever counts rows without a screen (the layout's measure of an echo).

#include <cstddef>

/// The cells of a screen row.
inline constexpr int cellsInARow = 80;

/// The screen rows that clusters written one after another from column 1 take: one whose
/// cells would pass column 80 (a full row, or a wide one that would start in column 80)
/// begins the next row.
class RowFill {
 public:
  /// Places a cluster of `cells` cells after those placed before.
  void place(int cells) {
    if (column_ + cells - 1 > cellsInARow) {
      ++rows_;
      column_ = 1;
    }
    column_ += cells;
  }
  /// Places `count` clusters of one cell each, as `count` calls of place(1) would.
  void placeSingles(std::size_t count) {
    if (count == 0) return;
    // Cell k of them (1-based, counted on from the cells already in the row) lands in row
    // (used + k - 1) / 80 after this one.
    const std::size_t used = static_cast<std::size_t>(column_ - 1) + count - 1;
    rows_ += used / cellsInARow;
    column_ = static_cast<int>(used % cellsInARow) + 2;
  }
  /// Places `count` clusters of two cells each, as `count` calls of place(2) would.
  void placeDoubles(std::size_t count) {
    if (count == 0) return;
    constexpr auto perRow = static_cast<std::size_t>(cellsInARow / 2);
    // Those that fit before the row's end; a row never ends on half of one.
    const auto fitting = static_cast<std::size_t>(cellsInARow + 1 - column_) / 2;
    if (count <= fitting) {
      column_ += 2 * static_cast<int>(count);
      return;
    }
    const std::size_t after = count - fitting;  // from column 1 of the rows that follow
    const std::size_t fullRows = (after - 1) / perRow;
    rows_ += 1 + fullRows;
    column_ = 1 + 2 * static_cast<int>(after - fullRows * perRow);
  }
  std::size_t rows() const { return rows_; }

 private:
  std::size_t rows_ = 1;
  int column_ = 1;  ///< where the next cluster begins
};
