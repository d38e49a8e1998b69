#pragma once
// A key as the PC keyboard reports it, and the text form that pollKey returns.

#include <cstdint>
#include <string>

/// One key press: a character key (its code) or an extended key (code 0 and a scan code).
/// Ctrl-Break is the extended key with scan code 0, as the PC keyboard buffer holds it.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;

  static constexpr Key character(std::uint8_t c) { return Key{c, 0}; }
  static constexpr Key extended(std::uint8_t scanCode) { return Key{0, scanCode}; }
  static constexpr Key ctrlBreak() { return Key{0, 0}; }
  /// A typed character that cannot be entered: the character set has no code page 437 code
  /// for it. An extended key no PC keyboard has, so that a question rings the bell for it.
  static constexpr Key refused() { return Key{0, 0xFF}; }

  constexpr bool isExtended() const { return code == 0; }
  constexpr bool isCtrlBreak() const { return code == 0 && scan == 0; }
  friend constexpr bool operator==(Key, Key) = default;
};

/// The result of pollKey: "" for no key, one character, or character 0 and the scan code.
using KeyEvent = std::string;

/// The KeyEvent text of `key`.
inline KeyEvent toKeyEvent(Key key) {
  if (!key.isExtended()) return KeyEvent(1, static_cast<char>(key.code));
  return KeyEvent{'\0', static_cast<char>(key.scan)};
}

/// Character codes of keys with a meaning of their own.
namespace keycodes {
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t tab = 9;
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t escape = 27;
/// Ctrl with the letter `letter` ('A' to 'Z').
constexpr std::uint8_t ctrl(char letter) { return static_cast<std::uint8_t>(letter - 'A' + 1); }
}  // namespace keycodes

/// PC keyboard scan codes of the extended keys.
namespace scancodes {
inline constexpr std::uint8_t shiftTab = 0x0F;
inline constexpr std::uint8_t f1 = 0x3B;  // F1 to F10 are 0x3B to 0x44
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t pageUp = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t pageDown = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
inline constexpr std::uint8_t shiftF1 = 0x54;  // Shift-F1 to Shift-F10: 0x54 to 0x5D
inline constexpr std::uint8_t ctrlF1 = 0x5E;   // Ctrl-F1 to Ctrl-F10: 0x5E to 0x67
inline constexpr std::uint8_t altF1 = 0x68;    // Alt-F1 to Alt-F10: 0x68 to 0x71
inline constexpr std::uint8_t ctrlLeft = 0x73;
inline constexpr std::uint8_t ctrlRight = 0x74;
inline constexpr std::uint8_t ctrlEnd = 0x75;
inline constexpr std::uint8_t ctrlPageDown = 0x76;
inline constexpr std::uint8_t ctrlHome = 0x77;
inline constexpr std::uint8_t ctrlPageUp = 0x84;
inline constexpr std::uint8_t f11 = 0x85;
inline constexpr std::uint8_t f12 = 0x86;
inline constexpr std::uint8_t shiftF11 = 0x87;
inline constexpr std::uint8_t shiftF12 = 0x88;
inline constexpr std::uint8_t ctrlF11 = 0x89;
inline constexpr std::uint8_t ctrlF12 = 0x8A;
inline constexpr std::uint8_t altF11 = 0x8B;
inline constexpr std::uint8_t altF12 = 0x8C;
}  // namespace scancodes
