#pragma once
// The error report and the key prompt that end a program that met an error or a break.

#include <string>
#include <string_view>

#include "base/run_error.h"

class Console;

/// The report's text: CR LF, message, " in line N of module KORVA3H  at address XXXX:XXXX", CR LF.
/// The code location of program line N is the fixed base 0F3A and the offset N, in hexadecimal.
std::string formatErrorReport(ErrorNumber number, ProgramStep line);

/// The line a report adds for `hint`, with its CR LF; empty for none.
std::string formatErrorHint(ErrorHint hint);

/// The file `error` is about: the one the failing step named, else the file the step of its
/// program line works on (none for a step that works on no file).
ErrorSubject subjectOf(const RunError& error);

/// The report of `error` as one line for standard error, without the program's name and
/// the line end: "NAME: MESSAGE (error N in line L)", then ": " and the host's reason where a
/// system call failed. `name`: the file it is about, as the person gave it; empty leaves
/// "NAME: " out. The name shows as quotedForMessage writes it.
std::string errorLine(const RunError& error, std::string_view name);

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
