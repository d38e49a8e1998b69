/*
 * Turns a colour number into the SGR sequence that selects it, in the mode chosen from two
 * environment variables. The low four bits pick the palette entry and the fifth adds blink; the
 * background is set to black in both coloured modes and not set at all without colours.
 */
#include "console/terminal/sgr_colours.h"

#include <array>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {
/// ANSI foreground codes of the 16 palette colours in CGA order (blue is 1, red is 4).
constexpr std::array<int, 16> ansiForeground = {30, 34, 32, 36, 31, 35, 33, 37,
                                                90, 94, 92, 96, 91, 95, 93, 97};

struct Rgb {
  int r, g, b;
};
/// The VGA text palette.
constexpr std::array<Rgb, 16> vgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

/// The parts one after another.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string whole;
  for (const std::string_view part : parts) whole += part;
  return whole;
}

// Each part begins with a semicolon so that it can follow the reset directly. `index` must be 0 to
// 15. Entry 4 gives ;31;40 in ANSI mode and ;38;2;170;0;0;48;2;0;0;0 in true colour.
std::string foreground(int index, ColourMode mode) {
  switch (mode) {
    case ColourMode::none:
      return "";
    case ColourMode::ansi16:
      return joined({";", std::to_string(ansiForeground[index]), ";40"});
    case ColourMode::trueColour: {
      const Rgb c = vgaPalette[index];
      return joined({";38;2;", std::to_string(c.r), ";", std::to_string(c.g), ";",
                     std::to_string(c.b), ";48;2;0;0;0"});
    }
  }
  return "";
}
}  // namespace

ColourMode colourModeFor(const char* noColor, const char* colorTerm) {
  // An empty value counts as unset, but any other text, even 0, turns colours off and outranks the
  // second variable.
  if (noColor && *noColor) return ColourMode::none;
  const std::string_view term = colorTerm ? colorTerm : "";
  if (term == "truecolor" || term == "24bit") return ColourMode::trueColour;
  return ColourMode::ansi16;
}

ColourMode colourModeFromEnvironment() {
  return colourModeFor(std::getenv("NO_COLOR"), std::getenv("COLORTERM"));
}

std::string colourSgr(Colour colour, ColourMode mode) {
  // Higher bits are dropped. Colour 20 is blink plus entry 4, ESC [0;5;31;40m in ANSI mode;
  // without colours the blink remains, as ESC [0;5m.
  const int value = colour.value & 31;
  const std::string_view blink = value >= 16 ? ";5" : "";
  return joined({"\x1b[0", blink, foreground(value & 15, mode), "m"});  // SGR: reset, then set
}
