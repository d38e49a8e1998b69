#pragma once
// The command interpreter of a host without COMSPEC: DIR, written by the program itself.

#include "base/bounded_text.h"

class Console;

/// Carries out `command` on the console: "DIR " + mask with the switches "/W" (wide form,
/// five columns of 16) and "/P" (a pause after each screenful); any other command gets
/// "Bad command or file name".
void runBuiltInCommand(Console& console, const Text& command);
