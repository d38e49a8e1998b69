#pragma once
// The printer sinks of this host: a device or file appended to, and a spooler command.

#include <sys/types.h>

#include <string>

#include "devices/printer.h"
#include "devices/unique_fd.h"

/// A device or file the printed bytes are appended to.
class DeviceSink : public PrinterSink {
 public:
  /// `createIfMissing` makes a missing file (paper is added to it, never erased).
  DeviceSink(std::string path, bool createIfMissing);
  void open() override;
  void send(std::uint8_t byte) override;
  void close() override { fd_.reset(); }
  std::optional<FileIdentity> fileIdentity() const override { return identity_; }
  std::optional<std::string> filePath() const override { return path_; }

 private:
  std::string path_;
  bool createIfMissing_;
  bool printerDevice_ = false;  ///< a parallel port, which reports paper and timeouts
  std::optional<FileIdentity> identity_;  ///< of the open device or file
  UniqueFd fd_;
};

/// A command run by /bin/sh -c at the first printed byte that receives the bytes on its
/// standard input; it stays running across close() so that the run's printing is one job,
/// and is told the end of its input and waited for by finishJob (or the destruction).
class SpoolerSink : public PrinterSink {
 public:
  /// `command`: a command line of the shell, as the person's setting gives it.
  explicit SpoolerSink(std::string command) : command_(std::move(command)) {}
  ~SpoolerSink() override { endJob(); }
  SpoolerSink(const SpoolerSink&) = delete;
  SpoolerSink& operator=(const SpoolerSink&) = delete;

  void open() override;
  void send(std::uint8_t byte) override;
  void close() override {}
  /// Ends the job; error 68 when the command failed or was killed: the printout is lost.
  /// A signal that ends the run while the command is waited for stops the command, and
  /// throws TerminationRequest. A command found stopped (it read the terminal from the
  /// background, say) is ended: error 68, its report telling why.
  void finishJob() override;
  void stopJob() override;

 private:
  /// Closes the command's input and waits for it; false when it did not exit with status 0,
  /// or when a signal that ends the run stopped it (signalNumber_ says which).
  bool endJob();
  /// Waits a moment for room in the command's input; error 68 when the command is stopped.
  void waitToWrite();

  std::string command_;
  UniqueFd input_;
  pid_t child_ = -1;
  int signalNumber_ = 0;  ///< the signal that stopped the command, until finishJob throws it
  int stoppedBy_ = 0;     ///< the signal that had stopped the command, which was then ended
};
