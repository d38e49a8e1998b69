#pragma once
// The line report of the processing log: "Line", the line number, a tag.

#include <cstdint>
#include <string_view>

#include "console/screen_types.h"

class Console;

namespace tags {
inline constexpr std::string_view pruned = "- pruned";
inline constexpr std::string_view deleted = "- deleted";
inline constexpr std::string_view blank = "- blank";
inline constexpr std::string_view wrapped = "- wrapped";
}  // namespace tags

/// Writes "Line", `lineNumber` in number format and `tag`, leaving the screen line open.
void writeLineReport(Console& console, std::int16_t lineNumber, std::string_view tag);

/// Writes the line report in `colour` as a screen line of its own, then sets colour 7 again.
void showLineReport(Console& console, std::int16_t lineNumber, std::string_view tag, Colour colour);
