#include "failure/failure_trap.h"

#include "console/console.h"
#include "devices/devices.h"

namespace {
// The program line of the trap routine itself.
constexpr ProgramLine trapRoutineLine{670};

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
  enterLine(trapRoutineLine);
  try {
    devices.closeAllFiles();
  } catch (const RunError& closing) {
    return RunError(closing.number(), trapRoutineLine);
  }
  showBanner(console);
  disarmTrap();
  return error;
}
