#include "failure/failure_trap.h"

#include "base/program_steps.h"
#include "console/console.h"
#include "devices/devices.h"

namespace {
void showBanner(Console& console) {
  console.setColour(colours::yellow);
  console.writeText("***** ERROR detected ****");
  console.endLine();
  console.writeText("Files closed");
  console.endLine();
  console.setColour(colours::lightGrey);
}
}  // namespace

RunError FailureTrap::handle(const RunError& error, Console& console, Devices& devices) {
  // An error of the trap routine itself, or one outside the armed span, is reported as it is.
  if (!armed_ || handling_) return error;
  handling_ = true;
  const StepScope step(steps::trapRoutine);
  try {
    devices.closeAllFiles();
  } catch (const RunError& closing) {
    RunError reported(closing.number(), steps::trapRoutine, closing.systemError());
    reported.about(closing.subject());
    return reported;
  }
  showBanner(console);
  disarmTrap();
  return error;
}
