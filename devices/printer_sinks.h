#pragma once
// The printer sinks of this host: a device or file appended to, and a spooler command.

#include <sys/types.h>

#include <string>
#include <vector>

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

 private:
  std::string path_;
  bool createIfMissing_;
  bool printerDevice_ = false;  ///< a parallel port, which reports paper and timeouts
  std::optional<FileIdentity> identity_;  ///< of the open device or file
  UniqueFd fd_;
};

/// A program started at the first printed byte that receives the bytes on its standard
/// input; it stays running across close() so that the run's printing is one job, and is
/// told the end of its input and waited for by finishJob (or the destruction).
class SpoolerSink : public PrinterSink {
 public:
  /// `command`: the program and its arguments.
  explicit SpoolerSink(std::vector<std::string> command) : command_(std::move(command)) {}
  ~SpoolerSink() override { finishJob(); }
  SpoolerSink(const SpoolerSink&) = delete;
  SpoolerSink& operator=(const SpoolerSink&) = delete;

  void open() override;
  void send(std::uint8_t byte) override;
  void close() override {}
  void finishJob() override;

 private:
  std::vector<std::string> command_;
  UniqueFd input_;
  pid_t child_ = -1;
};

/// The words of `command` between blanks (spaces and tabs); no other syntax.
std::vector<std::string> splitOnBlanks(std::string_view command);
