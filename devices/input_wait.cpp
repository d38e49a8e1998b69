#include "devices/input_wait.h"

#include <poll.h>
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "signals/signal_table.h"

bool sleepUntilReady(int fd, int (*ending)(), const timespec* timeout) {
  // A signal that comes after the look is not slept through.
  pollfd watched{fd, POLLIN, 0};
  const int ready = pollUnlessEnded(watched, timeout, ending);
  // A descriptor that cannot be polled is left to the read, which tells what it is.
  return ready > 0 || (ready < 0 && errno != EINTR);
}

namespace {
/// Asks `stopWanted` with the signals that end a wait held back: the look at the keys takes
/// a SIGINT as a Ctrl-Break key, which would end no wait, so one that comes meanwhile stays
/// pending and ends the wait at the next look instead. A signal already come is not asked
/// about.
bool stopAsked(const StopWatch& stopWanted) {
  const sigset_t blocked = waitEndingSignals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  const bool stop = signalEndingFileWait() == 0 && stopWanted();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return stop;
}
}  // namespace

void waitForInput(int fd, const StopWatch& stopWanted) {
  using std::chrono::duration_cast;
  using std::chrono::nanoseconds;
  using std::chrono::seconds;
  const timespec interval{
      static_cast<time_t>(duration_cast<seconds>(stopWatchInterval).count()),
      static_cast<long>(duration_cast<nanoseconds>(stopWatchInterval % seconds(1)).count())};
  while (true) {
    const bool ready =
        sleepUntilReady(fd, signalEndingFileWait, stopWanted ? &interval : nullptr);
    checkFileWaitEnded();
    if (ready) return;
    if (stopWanted && stopAsked(stopWanted)) throw InputWaitStopped();
  }
}
