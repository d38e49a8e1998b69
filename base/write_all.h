#pragma once
// Plain bytes out to a descriptor that is not the terminal's renderer: reports, usage texts,
// the transcript; and what a write that failed tells.

#include <string>
#include <string_view>

#include "base/run_error.h"

/// Writes all of `bytes` to `fd`, again after a write a signal cut short. Returns 0, or the
/// host's reason (errno) when the descriptor took no more (EPIPE: its reader has gone).
int writeAll(int fd, std::string_view bytes);

/// What a write of plain text to `name` that failed for the host's reason `err` tells:
/// 61 "Disk full" for a full device, else 57 "Device I/O error".
struct WriteFailure {
  ErrorNumber number;
  /// One line without its end, e.g. "standard output: Disk full (error 61): No space left
  /// on device".
  std::string message;
};
WriteFailure describeWriteFailure(std::string_view name, int err);

/// The one line that tells error `number` about `name` (as quotedForMessage shows it) and
/// its `reason`, e.g. "log.txt: Path not found (error 76): No such file or directory".
std::string describeFailure(std::string_view name, ErrorNumber number, std::string_view reason);
