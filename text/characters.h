#pragma once
// What a byte of a source line is to the text rules: visible, control, or a space.

#include <cstdint>
#include <string_view>

namespace characters {
inline constexpr unsigned char space = 32;
inline constexpr unsigned char formFeed = 12;

/// Visible: any byte above the space, 127 and 128 to 255 included.
constexpr bool isVisible(unsigned char byte) {
  return byte > space;
}

/// 0-based index of the first visible byte of `line`, or npos.
constexpr std::size_t firstVisible(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (isVisible(static_cast<unsigned char>(line[i]))) return i;
  }
  return std::string_view::npos;
}
}  // namespace characters

/// The one-space line that stands for a blank line in the cleaning pass and the layout.
inline constexpr std::string_view blankMarker = " ";

/// Adds 1 to a 16-bit line counter, wrapping from 32767 to -32768.
constexpr std::int16_t nextLineNumber(std::int16_t number) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(number) + 1U);
}
