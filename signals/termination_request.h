#pragma once
// The request to end the program that a signal, a lost terminal or a lost standard output
// makes.

#include <exception>
#include <string>
#include <utility>

/// Raised where the end is found (a key read after a signal, a write nothing takes), so that
/// the run unwinds, closes its files and restores the terminal before the program ends: by
/// the signal, or with an exit status after one line on standard error.
class TerminationRequest : public std::exception {
 public:
  /// The end by `signalNumber` (SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, ...).
  explicit TerminationRequest(int signalNumber) : signalNumber_(signalNumber) {}
  /// The end with exit status `status`, `message` (one line, without the program's name and
  /// the line end) told on standard error.
  TerminationRequest(int status, std::string message)
      : status_(status), message_(std::move(message)) {}
  /// The signal that asked for the end; 0 for an end with a status.
  int signalNumber() const { return signalNumber_; }
  int exitStatus() const { return status_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return "the run must end"; }

 private:
  int signalNumber_ = 0;
  int status_ = 0;
  std::string message_;
};
