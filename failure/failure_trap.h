#pragma once
// The failure trap: armed around the processing stage, it closes the files and shows the
// banner before the error report ends the program.

#include "base/run_error.h"

class Console;
struct Devices;

class FailureTrap {
 public:
  void armTrap() { armed_ = true; }
  void disarmTrap() { armed_ = false; }
  bool armed() const { return armed_; }

  /// The trap routine for `error` caught while armed: closes all files, shows the banner in
  /// yellow and returns the error to report. An error while closing is returned instead, at
  /// program line 670, and then no banner is shown.
  RunError handle(const RunError& error, Console& console, Devices& devices);

 private:
  bool armed_ = false;
  bool handling_ = false;
};
