#pragma once
// The host's failure reasons (errno values) turned into the program's error numbers.

#include "base/run_error.h"

/// What was being done when the host refused.
enum class HostOperation {
  openingForReading,
  openingForWriting,
  reading,
  writingOut,
  printingToDevice,  ///< a write to a printer device, which tells paper and timeouts apart
};

/// The error number for host failure `err` during `operation`. `directoryMissing` says that
/// the directory of the name does not exist (so a missing entry is a missing path).
ErrorNumber hostFault(HostOperation operation, int err, bool directoryMissing = false);

/// Raises the error of host failure `err` during `operation`, carrying `err` as the reason.
[[noreturn]] void raiseHostFault(HostOperation operation, int err, bool directoryMissing = false);

/// True when `err` on a write means the medium is full (the writer frees its channel).
bool isDiskFull(int err);
