#pragma once
// Code page 437, the PC character set: the glyph of every code as UTF-8 or as a plain ASCII
// stand-in, and the code of a typed Unicode character.

#include <cstdint>
#include <optional>
#include <string_view>

/// The UTF-8 text of the glyph that code page 437 shows for `code` (0 and 255 show blank).
std::string_view cp437ToUtf8(std::uint8_t code);

/// A printable ASCII character that looks like the glyph of `code`, for terminals that
/// cannot show UTF-8 (accents dropped, box drawing as + - |, shades as #).
char cp437ToAscii(std::uint8_t code);

/// The code page 437 code whose glyph is `character`, or nullopt when it has none. The
/// pictures of the control codes 0 to 31 are not taken: typed, they are no control keys.
std::optional<std::uint8_t> cp437FromUnicode(char32_t character);
