#include <gtest/gtest.h>

#include <stdexcept>

#include "base/program_lines.h"

namespace {

TEST(LineScope, NestedStepsRaiseTheirOwnLineAndGiveTheOuterOneBack) {
  const LineScope pass(lines::passRead);
  {
    const LineScope write(lines::fileWrite);
    EXPECT_EQ(currentLine(), lines::fileWrite);
    try {
      raiseError(errors::diskFull);
    } catch (const RunError& error) {
      EXPECT_EQ(error.line(), lines::fileWrite);
    }
  }
  EXPECT_EQ(currentLine(), lines::passRead);
  try {
    raiseError(errors::deviceIoError);
  } catch (const RunError& error) {
    EXPECT_EQ(error.line(), lines::passRead);
  }
}

// Memory that runs out is no RunError: its handler reads the line of the step that was
// running, which must survive the unwinding of that step.
TEST(LineScope, AnUnwindingStepLeavesItsLineForTheHandler) {
  const LineScope outer(lines::closing);
  try {
    const LineScope inner(lines::echo);
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    EXPECT_EQ(currentLine(), lines::echo);
  }
  {
    const LineScope next(lines::printing);  // the next step marks its own line again
  }
  EXPECT_EQ(currentLine(), lines::echo);
}

}  // namespace
