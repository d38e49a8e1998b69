#include "console/terminal/terminal_signals.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <exception>

#include "console/terminal/raw_mode.h"
#include "console/terminal/termination_request.h"

namespace {
volatile std::sig_atomic_t terminationSignal = 0;
volatile std::sig_atomic_t interrupts = 0;
volatile std::sig_atomic_t resized = 0;

constexpr std::array<int, 5> crashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void onTermination(int signalNumber) {
  terminationSignal = signalNumber;
}
void onInterrupt(int /*signalNumber*/) {
  interrupts = interrupts + 1;
}
void onResize(int /*signalNumber*/) {
  resized = 1;
}

/// Restores the terminal, then lets the signal do what it does by default (the handler was
/// installed with SA_RESETHAND, so raising it again ends the process as before).
void onCrash(int signalNumber) {
  emergencyRestoreTerminal();
  std::raise(signalNumber);
}

[[noreturn]] void onTerminate() {
  emergencyRestoreTerminal();
  std::abort();
}

void handle(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // SA_RESTART: other reads and waits of the program go on; poll() is never restarted, so
  // a key wait still sees the signal.
  action.sa_flags = SA_RESTART | flags;
  sigaction(signalNumber, &action, nullptr);
}
}  // namespace

void installTerminalSignals() {
  handle(SIGTERM, onTermination, 0);
  handle(SIGHUP, onTermination, 0);
  handle(SIGINT, onInterrupt, 0);
  handle(SIGWINCH, onResize, 0);
  for (const int s : crashSignals) handle(s, onCrash, SA_RESETHAND | SA_NODEFER);
  std::set_terminate(onTerminate);
}

void restoreDefaultSignals() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGWINCH, SIG_DFL);
  for (const int s : crashSignals) std::signal(s, SIG_DFL);
}

void checkTermination() {
  if (terminationSignal != 0) throw TerminationRequest(terminationSignal);
}

int takeInterrupts() {
  const int n = interrupts;
  interrupts = 0;
  return n;
}

bool takeResize() {
  const bool r = resized != 0;
  resized = 0;
  return r;
}
