#include "devices/printer_sinks.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "base/run_error.h"
#include "signals/signal_table.h"
#include "signals/termination_request.h"
#include "devices/child_process.h"
#include "devices/host_faults.h"

namespace {
constexpr const char* defaultPrinterDevice = "/dev/lp0";
constexpr const char* printerVariable = "LPT1";
constexpr unsigned parallelPrinterMajor = 6;  // the host's lp driver
constexpr const char* shell = "/bin/sh";

/// Writes one byte to `fd` with SIGPIPE held back, so that a reader that went away is a
/// failed write (EPIPE) and not the end of the program. Answers the errno, or 0; EINTR when
/// a signal ended the wait of a printer that takes nothing.
int writeByteOnce(int fd, std::uint8_t byte) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t put = 0;
  do {
    put = ::write(fd, &byte, 1);
  } while (put < 0 && errno == EINTR && requestedTermination() == 0);
  const int err = put == 1 ? 0 : (put < 0 ? errno : EIO);
  if (err == EPIPE && !alreadyPending) {
    const timespec noWait{};
    sigtimedwait(&pipeSignal, nullptr, &noWait);  // the SIGPIPE this write raised
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return err;
}

/// writeByteOnce, with the end of a wait that a signal asked for thrown as that end.
int writeByteWithoutSigpipe(int fd, std::uint8_t byte) {
  const int err = writeByteOnce(fd, byte);
  if (err == EINTR) checkTermination();
  return err;
}
}  // namespace

DeviceSink::DeviceSink(std::string path, bool createIfMissing)
    : path_(std::move(path)), createIfMissing_(createIfMissing) {}

void DeviceSink::open() {
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | (createIfMissing_ ? O_CREAT : 0);
  int fd = -1;
  do {
    fd = ::open(path_.c_str(), flags, 0666);  // a FIFO waits here for its reader
    if (fd < 0 && errno == EINTR) checkTermination();
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) raiseSystemError(errors::deviceUnavailable, errno);
  fd_ = UniqueFd(fd);
  struct stat info {};
  const bool described = ::fstat(fd, &info) == 0;
  printerDevice_ =
      described && S_ISCHR(info.st_mode) && major(info.st_rdev) == parallelPrinterMajor;
  identity_ = described ? std::optional(identityOf(info)) : std::nullopt;
}

void DeviceSink::send(std::uint8_t byte) {
  const int err = writeByteWithoutSigpipe(fd_.get(), byte);
  if (err == 0) return;
  // Only a printer port tells paper, timeouts and faults apart.
  raiseSystemError(printerDevice_ ? hostFault(HostOperation::printingToDevice, err)
                                  : errors::deviceUnavailable,
                   err);
}

void SpoolerSink::open() {
  if (child_ > 0) return;  // the job of this run goes on
  if (command_.find_first_not_of(" \t") == std::string::npos) raiseError(errors::deviceUnavailable);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) raiseError(errors::deviceUnavailable);
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  const StartedChild started =
      startChild({shell, "-c", command_}, false, ChildStreams{readEnd.get(), true, true});
  if (started.pid < 0) raiseError(errors::deviceUnavailable);
  child_ = started.pid;
  // A full pipe answers at once, so that a command stopped before it reads is seen.
  ::fcntl(writeEnd.get(), F_SETFL, ::fcntl(writeEnd.get(), F_GETFL) | O_NONBLOCK);
  input_ = std::move(writeEnd);
}

namespace {
/// What the report of a spooler stopped by `signalNumber` tells.
ErrorHint stoppedSpoolerHint(int signalNumber) {
  switch (signalNumber) {
    case SIGTTIN:
      return ErrorHint::spoolerReadTerminal;
    case SIGTTOU:
      return ErrorHint::spoolerWroteTerminal;
    default:
      return ErrorHint::spoolerStopped;
  }
}

/// The error of a printout whose spooler was stopped by `signalNumber`.
RunError stoppedSpoolerError(int signalNumber) {
  return RunError(errors::deviceUnavailable, currentStep())
      .withHint(stoppedSpoolerHint(signalNumber));
}

/// The signal that has stopped `child`, or 0; the child stays waitable either way.
int stopOf(pid_t child) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WNOHANG | WNOWAIT) != 0) return 0;
  return info.si_pid == child && info.si_code == CLD_STOPPED ? info.si_status : 0;
}
}  // namespace

void SpoolerSink::send(std::uint8_t byte) {
  while (true) {
    const int err = writeByteWithoutSigpipe(input_.get(), byte);
    if (err == 0) return;
    if (err != EAGAIN) raiseSystemError(errors::deviceUnavailable, err);
    waitToWrite();
  }
}

void SpoolerSink::waitToWrite() {
  // A command that takes nothing is looked at now and then: one stopped (it read the
  // terminal from the background, say) would never take the rest.
  pollfd room{input_.get(), POLLOUT, 0};
  const auto interval = static_cast<int>(stoppedChildInterval.count());
  ::poll(&room, 1, interval);
  checkTermination();  // a signal that ends the run, during the sleep or before it
  if (const int stop = stopOf(child_); stop != 0) {
    input_.reset();
    stopChild(std::exchange(child_, -1));
    throw stoppedSpoolerError(stop);
  }
}

void SpoolerSink::finishJob() {
  if (endJob()) return;
  // Stopped for a signal that ends the run: the program ends by it, the printout lost.
  if (signalNumber_ != 0) throw TerminationRequest(std::exchange(signalNumber_, 0));
  if (const int stop = std::exchange(stoppedBy_, 0); stop != 0) {
    throw stoppedSpoolerError(stop);
  }
  raiseError(errors::deviceUnavailable);
}

void SpoolerSink::stopJob() {
  input_.reset();
  if (child_ > 0) stopChild(std::exchange(child_, -1));
}

bool SpoolerSink::endJob() {
  input_.reset();
  if (child_ <= 0) return true;
  const ChildEnd end = waitForChildUnlessEnded(std::exchange(child_, -1));
  if (end.endingSignal != 0) {
    signalNumber_ = end.endingSignal;
    return false;
  }
  stoppedBy_ = end.stoppedBy;
  if (stoppedBy_ != 0) return false;
  return WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
}

std::string printerAsNamed() {
  const char* named = std::getenv(printerVariable);
  return named == nullptr || *named == '\0' ? defaultPrinterDevice : named;
}

std::unique_ptr<PrinterSink> printerSinkFromEnvironment() {
  const char* named = std::getenv(printerVariable);
  if (named == nullptr || *named == '\0') {
    return std::make_unique<DeviceSink>(defaultPrinterDevice, false);
  }
  if (*named == '|') return std::make_unique<SpoolerSink>(named + 1);
  return std::make_unique<DeviceSink>(named, true);
}
