#pragma once
// The request to end the program that a signal or a lost terminal makes.

#include <exception>

/// Raised from a key read when a signal asked the program to end, so that it unwinds,
/// closes its files and restores the terminal before it ends by that same signal.
class TerminationRequest : public std::exception {
 public:
  explicit TerminationRequest(int signalNumber) : signalNumber_(signalNumber) {}
  /// The signal that asked for the end (SIGTERM, SIGHUP, SIGQUIT, ...).
  int signalNumber() const { return signalNumber_; }
  const char* what() const noexcept override { return "terminated by a signal"; }

 private:
  int signalNumber_;
};
