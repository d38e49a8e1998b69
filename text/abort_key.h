#pragma once
// The keys that mean something while the source is read: Esc stops the processing, and so do
// Ctrl-C and Ctrl-Break, which then end the program as a break.

#include "console/key.h"

/// True for the KeyEvent of Ctrl-C (the character 3) or Ctrl-Break (the extended key 0):
/// they stop the processing as Esc does, and then end the program as a break.
inline bool isBreakKey(const KeyEvent& key) {
  return key == KeyEvent(1, static_cast<char>(keycodes::ctrl('C'))) ||
         key == toKeyEvent(Key::ctrlBreak());
}

/// True for the KeyEvent of Esc alone (the single character 27), Ctrl-C or Ctrl-Break; every
/// other key is ignored.
inline bool isAbortKey(const KeyEvent& key) {
  return (key.size() == 1 && static_cast<std::uint8_t>(key[0]) == keycodes::escape) ||
         isBreakKey(key);
}
