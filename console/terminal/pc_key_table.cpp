#include "console/terminal/pc_key_table.h"

#include <array>
#include <string_view>

#include "base/ascii.h"
#include "base/cp437.h"

namespace {
/// A key as the PC reports it with no modifier, Shift, Ctrl and Alt held.
enum Column { plain, shift, ctrl, alt };

/// One entry of the key tables; `none` where the PC keyboard gives nothing.
struct PcKey {
  std::uint8_t code;
  std::uint8_t scan;
  bool present;
};
constexpr PcKey none{0, 0, false};
constexpr PcKey ch(std::uint8_t c) {
  return {c, 0, true};
}
constexpr PcKey ext(std::uint8_t s) {
  return {0, s, true};
}

struct SymbolRow {
  TermKeySym sym;
  std::array<PcKey, 4> keys;
};

// clang-format off
/// Named keys: plain, Shift, Ctrl, Alt. The cursor block gives the codes of the numeric pad;
/// Find and Select are what Home and End send on some terminals (ESC [ 1 ~, ESC [ 4 ~).
constexpr std::array<SymbolRow, 18> symbolKeys = {{
    {TERMKEY_SYM_BACKSPACE, {ch(8), ch(8), ch(127), ext(0x0E)}},
    {TERMKEY_SYM_DEL, {ch(8), ch(8), ch(127), ext(0x0E)}},
    {TERMKEY_SYM_TAB, {ch(9), ext(0x0F), ext(0x94), ext(0xA5)}},
    {TERMKEY_SYM_ENTER, {ch(13), ch(13), ch(10), ext(0x1C)}},
    {TERMKEY_SYM_ESCAPE, {ch(27), ch(27), ch(27), ext(0x01)}},
    {TERMKEY_SYM_UP, {ext(0x48), ext(0x48), ext(0x8D), ext(0x98)}},
    {TERMKEY_SYM_DOWN, {ext(0x50), ext(0x50), ext(0x91), ext(0xA0)}},
    {TERMKEY_SYM_LEFT, {ext(0x4B), ext(0x4B), ext(0x73), ext(0x9B)}},
    {TERMKEY_SYM_RIGHT, {ext(0x4D), ext(0x4D), ext(0x74), ext(0x9D)}},
    {TERMKEY_SYM_BEGIN, {ext(0x4C), ext(0x4C), ext(0x8F), none}},
    {TERMKEY_SYM_HOME, {ext(0x47), ext(0x47), ext(0x77), ext(0x97)}},
    {TERMKEY_SYM_FIND, {ext(0x47), ext(0x47), ext(0x77), ext(0x97)}},
    {TERMKEY_SYM_END, {ext(0x4F), ext(0x4F), ext(0x75), ext(0x9F)}},
    {TERMKEY_SYM_SELECT, {ext(0x4F), ext(0x4F), ext(0x75), ext(0x9F)}},
    {TERMKEY_SYM_PAGEUP, {ext(0x49), ext(0x49), ext(0x84), ext(0x99)}},
    {TERMKEY_SYM_PAGEDOWN, {ext(0x51), ext(0x51), ext(0x76), ext(0xA1)}},
    {TERMKEY_SYM_INSERT, {ext(0x52), ext(0x52), ext(0x92), ext(0xA2)}},
    {TERMKEY_SYM_DELETE, {ext(0x53), ext(0x53), ext(0x93), ext(0xA3)}},
}};

/// The first scan code of F1 to F10 for each modifier column, and of F11 and F12.
constexpr std::array<std::uint8_t, 4> f1Scan = {0x3B, 0x54, 0x5E, 0x68};
constexpr std::array<std::uint8_t, 4> f11Scan = {0x85, 0x87, 0x89, 0x8B};

/// Characters by keyboard row: Alt with the character at index i gives scan code start + i.
struct AltRow {
  std::string_view characters;
  std::uint8_t firstScan;
};
constexpr std::array<AltRow, 4> altRows = {{
    {"1234567890-=", 0x78},  // Alt-1 to Alt-=: 0x78 to 0x83
    {"qwertyuiop[]", 0x10},  // Alt-Q to Alt-]: 0x10 to 0x1B
    {"asdfghjkl;'`", 0x1E},  // Alt-A to Alt-`: 0x1E to 0x29
    {"\\zxcvbnm,./", 0x2B},  // Alt-\ to Alt-/: 0x2B to 0x35
}};

/// Ctrl with a character that is not a letter: the control code the PC gives for it.
struct CtrlCharacter {
  char character;
  PcKey key;
};
constexpr std::array<CtrlCharacter, 9> ctrlCharacters = {{
    {' ', ext(0x03)}, {'@', ext(0x03)}, {'2', ext(0x03)}, {'[', ch(27)}, {'\\', ch(28)},
    {']', ch(29)},    {'^', ch(30)},    {'6', ch(30)}, {'_', ch(31)},
}};
// clang-format on

Column columnOf(int modifiers) {
  if (modifiers & TERMKEY_KEYMOD_ALT) return alt;
  if (modifiers & TERMKEY_KEYMOD_CTRL) return ctrl;
  if (modifiers & TERMKEY_KEYMOD_SHIFT) return shift;
  return plain;
}

std::optional<Key> toKey(PcKey k) {
  if (!k.present) return std::nullopt;
  return Key{k.code, k.scan};
}

std::optional<Key> symbolKey(TermKeySym sym, Column column) {
  for (const SymbolRow& row : symbolKeys) {
    if (row.sym == sym) return toKey(row.keys[column]);
  }
  return std::nullopt;
}

std::optional<Key> functionKey(int number, Column column) {
  // F13 to F20 are what Shift-F3 to Shift-F10 send on the Linux console and rxvt.
  if (number >= 13 && number <= 20 && column == plain) return functionKey(number - 10, shift);
  if (number >= 1 && number <= 10) return Key::extended(f1Scan[column] + number - 1);
  if (number == 11 || number == 12) return Key::extended(f11Scan[column] + number - 11);
  return std::nullopt;
}

/// The ASCII character `codepoint` in lower case, or nullopt past ASCII (where a cut to
/// one byte would take, say, U+0161 for "a").
std::optional<char> lowerAscii(long codepoint) {
  if (codepoint < 0 || codepoint > 127) return std::nullopt;
  return ascii::lower(static_cast<char>(codepoint));
}

std::optional<Key> altCharacter(long codepoint) {
  const std::optional<char> lower = lowerAscii(codepoint);
  if (!lower) return std::nullopt;
  const char c = *lower;
  for (const AltRow& row : altRows) {
    const std::size_t at = row.characters.find(c);
    if (at != std::string_view::npos) return Key::extended(row.firstScan + at);
  }
  return std::nullopt;
}

std::optional<Key> ctrlCharacter(long codepoint) {
  const std::optional<char> lower = lowerAscii(codepoint);
  if (!lower) return std::nullopt;
  const char c = *lower;
  if (c >= 'a' && c <= 'z') return Key::character(keycodes::ctrl(c - 32));
  for (const CtrlCharacter& entry : ctrlCharacters) {
    if (entry.character == c) return toKey(entry.key);
  }
  return std::nullopt;
}

std::optional<Key> characterKey(long codepoint, Column column) {
  if (codepoint < 0 || codepoint > 0x10FFFF) return std::nullopt;
  // Alt with a character that has no PC scan code is a key all the same: refused, with the bell.
  if (column == alt) return altCharacter(codepoint).value_or(Key::refused());
  if (column == ctrl) return ctrlCharacter(codepoint);
  if (codepoint < ' ' || codepoint == 127) return std::nullopt;
  if (const auto code = cp437FromUnicode(static_cast<char32_t>(codepoint))) {
    return Key::character(*code);
  }
  return Key::refused();  // a character, but none that code page 437 has
}
}  // namespace

std::optional<Key> pcKeyOf(const TermKeyKey& key) {
  const Column column = columnOf(key.modifiers);
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE:
      return characterKey(key.code.codepoint, column);
    case TERMKEY_TYPE_KEYSYM:
      return symbolKey(key.code.sym, column);
    case TERMKEY_TYPE_FUNCTION:
      return functionKey(key.code.number, column);
    default:
      return std::nullopt;  // mouse, reports, strings and unknown sequences are no keys
  }
}
