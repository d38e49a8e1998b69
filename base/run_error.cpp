#include "base/run_error.h"

namespace {
// The program line register: which numbered step is running now. One per process,
// because the program is one thread running one fixed sequence of steps.
ProgramLine lineRegister{0};
}  // namespace

void enterLine(ProgramLine line) { lineRegister = line; }

ProgramLine currentLine() { return lineRegister; }

void raiseError(ErrorNumber number) { throw RunError(number, lineRegister); }
