#pragma once
// A helper thread that takes no signal sent to the process: every such signal is blocked in
// it, so that the program's handlers and the signals a person sends stay with the main
// thread. The faults a thread raises itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL) stay unblocked:
// blocked, they would end the process without its handler, which gives the terminal back.

#include <pthread.h>
#include <signal.h>

#include <optional>
#include <system_error>
#include <thread>
#include <utility>

/// The signals a thread's own faults raise, left unblocked in every thread.
inline constexpr int threadFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

/// Starts `work` on a thread with every signal but its own faults blocked; nullopt when the
/// host can start no thread (the caller then does the work itself).
template <typename Work>
std::optional<std::thread> startHelperThread(Work&& work) {
  // The thread inherits the mask in force when it is made.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  for (const int fault : threadFaultSignals) sigdelset(&all, fault);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::optional<std::thread> thread;
  try {
    thread.emplace(std::forward<Work>(work));
  } catch (const std::system_error&) {
    thread.reset();
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}
