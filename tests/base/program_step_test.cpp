#include <gtest/gtest.h>

#include <stdexcept>

#include "base/program_steps.h"

namespace {

TEST(StepScope, NestedStepsRaiseTheirOwnLineAndGiveTheOuterOneBack) {
  const StepScope pass(steps::passRead);
  {
    const StepScope write(steps::fileWrite);
    EXPECT_EQ(currentStep(), steps::fileWrite);
    try {
      raiseError(errors::diskFull);
    } catch (const RunError& error) {
      EXPECT_EQ(error.line(), steps::fileWrite);
    }
  }
  EXPECT_EQ(currentStep(), steps::passRead);
  try {
    raiseError(errors::deviceIoError);
  } catch (const RunError& error) {
    EXPECT_EQ(error.line(), steps::passRead);
  }
}

// Memory that runs out is no RunError: its handler reads the line of the step that was
// running, which must survive the unwinding of that step.
TEST(StepScope, AnUnwindingStepLeavesItsLineForTheHandler) {
  const StepScope outer(steps::closing);
  try {
    const StepScope inner(steps::echo);
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    EXPECT_EQ(currentStep(), steps::echo);
  }
  {
    const StepScope next(steps::printing);  // the next step marks its own line again
  }
  EXPECT_EQ(currentStep(), steps::echo);
}

// The per-line form: the value of the step comes back with the outer line, and a step that
// throws leaves its own line marked, as a scope does.
TEST(AtLine, GivesTheOuterLineBackOnReturnAndKeepsItsOwnOnAnError) {
  const StepScope pass(steps::passRead);
  const int found = atStep(steps::fileWrite, [] {
    EXPECT_EQ(currentStep(), steps::fileWrite);
    return 7;
  });
  EXPECT_EQ(found, 7);
  EXPECT_EQ(currentStep(), steps::passRead);
  try {
    atStep(steps::printing, [] { raiseError(errors::deviceTimeout); });
  } catch (const RunError& error) {
    EXPECT_EQ(error.line(), steps::printing);
  }
  EXPECT_EQ(currentStep(), steps::printing);
  try {
    atStep(steps::echo, [] { throw std::bad_alloc(); });
  } catch (const std::bad_alloc&) {
    EXPECT_EQ(currentStep(), steps::echo);
  }
}

}  // namespace
