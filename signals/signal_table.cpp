#include "signals/signal_table.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

#include "signals/termination_request.h"

namespace {
using Action = SignalAction;

struct SignalEntry {
  int number;
  Action action;
};

// Every signal whose default action ends the process, and those that stop, continue or
// resize it. The real-time signals (SIGRTMIN to SIGRTMAX) end the run as well.
constexpr SignalEntry signalTable[] = {
    {SIGHUP, Action::end},       {SIGINT, Action::interrupt}, {SIGQUIT, Action::end},
    {SIGILL, Action::crash},     {SIGTRAP, Action::crash},    {SIGABRT, Action::crash},
    {SIGBUS, Action::crash},     {SIGFPE, Action::crash},     {SIGUSR1, Action::end},
    {SIGSEGV, Action::crash},    {SIGUSR2, Action::end},      {SIGPIPE, Action::end},
    {SIGALRM, Action::end},      {SIGTERM, Action::end},      {SIGSTKFLT, Action::end},
    {SIGCONT, Action::resume},   {SIGTSTP, Action::stop},     {SIGTTIN, Action::stop},
    {SIGTTOU, Action::stop},     {SIGXCPU, Action::end},      {SIGXFSZ, Action::end},
    {SIGVTALRM, Action::end},    {SIGPROF, Action::end},      {SIGWINCH, Action::redraw},
    {SIGPOLL, Action::end},      {SIGPWR, Action::end},       {SIGSYS, Action::crash},
};

volatile std::sig_atomic_t terminationSignal = 0;
volatile std::sig_atomic_t interrupts = 0;
volatile std::sig_atomic_t redrawWanted = 0;
TerminalHooks hooks{};

/// Calls `visit` with every signal of the table and its action.
template <typename Visit>
void forEachSignal(Visit visit) {
  for (const SignalEntry& entry : signalTable) visit(entry.number, entry.action);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) visit(s, Action::end);
}

void onEnd(int signalNumber) {
  terminationSignal = signalNumber;
}
void onInterrupt(int /*signalNumber*/) {
  interrupts = interrupts + 1;
}
void onRedraw(int /*signalNumber*/) {
  redrawWanted = 1;
}
void onResume(int /*signalNumber*/) {
  const int saved = errno;
  if (hooks.resume) hooks.resume();
  redrawWanted = 1;
  errno = saved;
}

/// Stops the process by `signalNumber`'s default action from inside its handler, where it is
/// blocked; returns once the process is continued (at once in an orphaned process group,
/// where the kernel drops a stop that no shell could undo) and takes the terminal again.
void stopNow(int signalNumber) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  struct sigaction own {};
  sigaction(signalNumber, &byDefault, &own);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  raise(signalNumber);                        // pending while the handler blocks it
  sigprocmask(SIG_UNBLOCK, &only, nullptr);   // the stop: delivered here
  sigprocmask(SIG_BLOCK, &only, nullptr);     // blocked again until the handler returns
  sigaction(signalNumber, &own, nullptr);
  if (hooks.resume) hooks.resume();
  redrawWanted = 1;
}

void onStop(int signalNumber) {
  const int saved = errno;
  // While a frame is being written the owner keeps the stop for the end of the write.
  if (!hooks.suspend || hooks.suspend(signalNumber)) stopNow(signalNumber);
  errno = saved;
}

/// Restores the terminal, then lets the signal do what it does by default (the handler was
/// installed with SA_RESETHAND, so raising it again ends the process as before).
void onCrash(int signalNumber) {
  if (hooks.restore) hooks.restore();
  raise(signalNumber);
}

[[noreturn]] void onTerminate() {
  if (hooks.restore) hooks.restore();
  std::abort();
}

using Handler = void (*)(int);

Handler handlerOf(Action action) {
  switch (action) {
    case Action::end:
      return onEnd;
    case Action::interrupt:
      return onInterrupt;
    case Action::redraw:
      return onRedraw;
    case Action::stop:
      return onStop;
    case Action::resume:
      return onResume;
    case Action::crash:
      return onCrash;
  }
  return nullptr;
}

/// The signals held back while a handler runs, so that a stop, a continue and a resize
/// never run inside one another.
sigset_t jobControlSignals() {
  sigset_t set;
  sigemptyset(&set);
  forEachSignal([&set](int number, Action action) {
    if (action == Action::stop || action == Action::resume || action == Action::redraw) {
      sigaddset(&set, number);
    }
  });
  return set;
}

bool isIgnored(int signalNumber) {
  struct sigaction current {};
  return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void install(int signalNumber, Action action) {
  if (isIgnored(signalNumber)) return;
  struct sigaction handling {};
  handling.sa_handler = handlerOf(action);
  if (action == Action::crash) {
    sigemptyset(&handling.sa_mask);
    handling.sa_flags = SA_RESETHAND | SA_NODEFER;
  } else {
    handling.sa_mask = jobControlSignals();
    // SA_RESTART only where the signal asks for no end: a redraw or a resume lets a read or
    // a wait go on. A signal that ends or breaks the run makes the call fail with EINTR, so
    // that a wait for a device that never answers (a FIFO without a writer, a stuck printer,
    // a spooler that does not end) looks at the signal. Not after a stop either: a terminal
    // read that stopped the program in the background would wait again for bytes the shell
    // may have taken.
    const bool goesOn = action == Action::redraw || action == Action::resume;
    handling.sa_flags = goesOn ? SA_RESTART : 0;
  }
  sigaction(signalNumber, &handling, nullptr);
}

void putDefault(int signalNumber) {
  if (isIgnored(signalNumber)) return;
  std::signal(signalNumber, SIG_DFL);
}
}  // namespace

void installSignalTable(TerminalHooks terminal) {
  hooks = terminal;
  forEachSignal(install);
  std::set_terminate(onTerminate);
}

void restoreDefaultSignals() {
  hooks = TerminalHooks{};
  forEachSignal([](int number, Action action) {
    if (action != Action::end) putDefault(number);
  });
}

void checkTermination() {
  if (terminationSignal != 0) throw TerminationRequest(terminationSignal);
}

int takeInterrupts() {
  const int n = interrupts;
  interrupts = 0;
  return n;
}

bool takeRedraw() {
  const bool r = redrawWanted != 0;
  redrawWanted = 0;
  return r;
}

int requestedTermination() {
  return terminationSignal;
}

int signalEndingFileWait() {
  if (terminationSignal != 0) return terminationSignal;
  return interrupts != 0 ? SIGINT : 0;
}

void checkFileWaitEnded() {
  if (const int signalNumber = signalEndingFileWait(); signalNumber != 0) {
    throw TerminationRequest(signalNumber);
  }
}

sigset_t waitEndingSignals() {
  // Made once: every key wait and file wait asks for it.
  static const sigset_t ending = [] {
    sigset_t set;
    sigemptyset(&set);
    forEachSignal([&set](int number, Action action) {
      if (action == Action::end || action == Action::interrupt) sigaddset(&set, number);
    });
    return set;
  }();
  return ending;
}

int pollUnlessEnded(pollfd& watched, const timespec* timeout, int (*ending)()) {
  const sigset_t blocked = waitEndingSignals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  int ready = 0;
  if (ending() == 0) ready = ::ppoll(&watched, 1, timeout, &before);
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return ready;
}

bool suspendKeyStops(int terminalFd) {
  // A SIGTSTP ignored now was ignored at the start: the table never handles one found so.
  return !isIgnored(SIGTSTP) && ::tcgetpgrp(terminalFd) == ::getpgrp();
}

void stopBySuspendKey() {
  ::kill(0, SIGTSTP);
}

void endBySignal(int signalNumber) {
  std::signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}
