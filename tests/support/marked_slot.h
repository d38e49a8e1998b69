#pragma once
// A slot for the tests of threads that hand slots on: filled whole with one item's number, so
// that a slot written by two sides at once, or read before it was filled, shows.

#include <array>
#include <cstddef>

struct MarkedSlot {
  std::array<std::size_t, 16> marks{};
  /// Fills every mark with `item`.
  void mark(std::size_t item) { marks.fill(item); }
  /// Whether every mark is `item`.
  bool holds(std::size_t item) const {
    for (const std::size_t mark : marks) {
      if (mark != item) return false;
    }
    return true;
  }
};
