#pragma once
// The command interpreter, used for directory listings.

#include "base/bounded_text.h"

class Console;

/// Hands `command` to the interpreter named by COMSPEC ("/C" and the command as its two
/// arguments, no shell between), or to the built-in one when COMSPEC is unset, and waits.
/// Error 5 for a command over 124 characters or an interpreter that cannot be started,
/// error 7 when memory is short.
void runCommand(Console& console, const Text& command);
