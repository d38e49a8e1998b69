#pragma once
// The colours of the PC text palette as SGR (Select Graphic Rendition) sequences.

#include <string>

#include "console/screen_types.h"

/// How the terminal is told about colours.
enum class ColourMode {
  none,        ///< NO_COLOR is set: no colour at all, only blinking
  ansi16,      ///< the 16 ANSI colours (SGR 30 to 37 and 90 to 97) on black (SGR 40)
  trueColour,  ///< the exact VGA colours (SGR 38;2;r;g;b) on black
};

/// The mode for these environment values (null when unset): NO_COLOR set and not empty
/// gives none; COLORTERM "truecolor" or "24bit" gives trueColour; else ansi16.
ColourMode colourModeFor(const char* noColor, const char* colorTerm);
/// The mode for this process's environment.
ColourMode colourModeFromEnvironment();

/// The SGR sequence that sets every attribute for text in `colour` (0 to 31, 16 and more
/// blinking) on the black background, starting from a reset so that nothing lingers.
std::string colourSgr(Colour colour, ColourMode mode);
