#pragma once
// A helper thread that takes no signal: every signal is blocked in it, so that the program's
// handlers and the signals a person sends stay with the main thread.

#include <pthread.h>
#include <signal.h>

#include <optional>
#include <system_error>
#include <thread>
#include <utility>

/// Starts `work` on a thread with every signal blocked; nullopt when the host can start no
/// thread (the caller then does the work itself).
template <typename Work>
std::optional<std::thread> startQuietThread(Work&& work) {
  // The thread inherits the mask in force when it is made.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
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
