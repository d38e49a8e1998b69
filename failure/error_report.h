#pragma once
// The error report and the key prompt that end a program that met an error or a break.

#include <string>
#include <string_view>

#include "base/run_error.h"

class Console;

/// The report's text: CR LF, message, " in line N of module KORVA3H  at address XXXX:XXXX", CR LF.
/// The code location of program line N is the fixed base 0F3A and the offset N, in hexadecimal.
std::string formatErrorReport(ErrorNumber number, ProgramLine line);

/// The line a report adds for `hint`, with its CR LF; empty for none.
std::string formatErrorHint(ErrorHint hint);

/// Writes the report of `error` to standard output, after the console's last frame, and the
/// line of its hint; the console is not drawn again.
void writeErrorReport(Console& console, const RunError& error);

/// Whether the key prompt may wait: when standard input and output are a terminal, or never
/// (every answer was given ahead, nobody is asked for a key).
enum class KeyWait : bool { atTerminal, never };

/// The key prompt: when it may wait and neither standard input nor output is redirected,
/// CR LF, "Hit any key to return to system", a short pause, typed-ahead keys discarded, one
/// key awaited, CR LF. Shows the console's last frame first unless the report already did.
void keyPrompt(Console& console, KeyWait wait = KeyWait::atTerminal);
