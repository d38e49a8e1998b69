#pragma once
// The error report and the key prompt that end a program that met an error or a break.

#include <string>

#include "failure/run_error.h"

class Console;

/// The report's text: CR LF, message, " in line N of module KORVA3H  at address XXXX:XXXX", CR LF.
std::string formatErrorReport(ErrorNumber number, ProgramLine line);

/// Writes the report of `error` to standard output (after the console's last frame).
void writeErrorReport(Console& console, const RunError& error);

/// The key prompt: when neither standard input nor output is redirected, CR LF, "Hit any key
/// to return to system", a short pause, typed-ahead keys discarded, one key awaited, CR LF.
void keyPrompt(Console& console);
