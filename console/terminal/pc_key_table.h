#pragma once
// The PC keyboard's view of a key that the terminal sent: its character code or its
// extended scan code, as the PC keyboard buffer would hold it.

#include <termkey.h>

#include <optional>

#include "console/key.h"

/// The PC key for `key` as libtermkey decoded it, or nullopt when a PC keyboard has no such
/// key (mouse events, unknown sequences); Key::refused() for a character outside code page
/// 437. Several
/// modifiers at once count as the strongest of them: Alt, then Ctrl, then Shift.
std::optional<Key> pcKeyOf(const TermKeyKey& key);
