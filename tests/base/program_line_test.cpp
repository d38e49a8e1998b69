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

// The per-line form: the value of the step comes back with the outer line, and a step that
// throws leaves its own line marked, as a scope does.
TEST(AtLine, GivesTheOuterLineBackOnReturnAndKeepsItsOwnOnAnError) {
  const LineScope pass(lines::passRead);
  const int found = atLine(lines::fileWrite, [] {
    EXPECT_EQ(currentLine(), lines::fileWrite);
    return 7;
  });
  EXPECT_EQ(found, 7);
  EXPECT_EQ(currentLine(), lines::passRead);
  try {
    atLine(lines::printing, [] { raiseError(errors::deviceTimeout); });
  } catch (const RunError& error) {
    EXPECT_EQ(error.line(), lines::printing);
  }
  EXPECT_EQ(currentLine(), lines::printing);
  try {
    atLine(lines::echo, [] { throw std::bad_alloc(); });
  } catch (const std::bad_alloc&) {
    EXPECT_EQ(currentLine(), lines::echo);
  }
}

}  // namespace
