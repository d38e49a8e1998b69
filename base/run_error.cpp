/*
 * Marks the running step's program line per thread, so that an error raised anywhere below carries
 * it without being passed it.
 */
#include "base/run_error.h"

#include <exception>

using step_register::current;

StepScope::StepScope(ProgramStep line)
    : outer_(current), unwinding_(std::uncaught_exceptions()) {
  current = line;
}

StepScope::~StepScope() {
  // Compared with the count at entry, not with zero: a scope begun during unwinding (1 in flight,
  // still 1 at its end) restores its outer line.
  if (std::uncaught_exceptions() > unwinding_) return;  // the failing step keeps its line
  current = outer_;
}

void raiseError(ErrorNumber number) { throw RunError(number, current); }

void raiseSystemError(ErrorNumber number, int systemError) {
  throw RunError(number, current, systemError);
}

void raiseAgain(const std::exception_ptr& failure, ProgramStep line) {
  current = line;
  // `failure` must not be null.
  std::rethrow_exception(failure);
}
