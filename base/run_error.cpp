#include "base/run_error.h"

#include <exception>

namespace {
// The program line register: which numbered step is running now. One per process, because
// the program runs one fixed sequence of steps on one thread; a helper thread raises nothing.
ProgramLine lineRegister{0};
}  // namespace

LineScope::LineScope(ProgramLine line)
    : outer_(lineRegister), unwinding_(std::uncaught_exceptions()) {
  lineRegister = line;
}

LineScope::~LineScope() {
  if (std::uncaught_exceptions() > unwinding_) return;  // the failing step keeps its line
  lineRegister = outer_;
}

ProgramLine currentLine() { return lineRegister; }

void raiseError(ErrorNumber number) { throw RunError(number, lineRegister); }
