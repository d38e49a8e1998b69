#pragma once
// Line ends: the rule by which the lines of a text file end, and the bytes written for one.

#include <cstdint>
#include <string_view>

/// Carriage return and line feed.
inline constexpr std::string_view crlf = "\r\n";
/// Line feed alone.
inline constexpr std::string_view lf = "\n";

/// How the lines of a text file end.
enum class LineEndRule : std::uint8_t {
  dos,   ///< a carriage return ends a line and takes one line feed behind it along
  unix,  ///< a line feed ends a line; a carriage return is an ordinary control character
};

/// How a run picks the rule of its source: from the source's first bytes, or as given.
enum class LineEndChoice : std::uint8_t { automatic, dos, unix };

/// The choice that always gives `rule`.
constexpr LineEndChoice fixedChoice(LineEndRule rule) {
  return rule == LineEndRule::unix ? LineEndChoice::unix : LineEndChoice::dos;
}

/// The bytes that end a line written under `rule`.
constexpr std::string_view lineEndOf(LineEndRule rule) {
  return rule == LineEndRule::unix ? lf : crlf;
}
