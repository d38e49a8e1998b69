#pragma once
// The one key that means something while the source is read: Esc stops the processing.

#include "console/key.h"

/// True for the KeyEvent of Esc alone (the single character 27); every other key is ignored.
inline bool isAbortKey(const KeyEvent& key) {
  return key.size() == 1 && static_cast<std::uint8_t>(key[0]) == keycodes::escape;
}
