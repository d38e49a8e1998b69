/*
 * Pushes bytes to a descriptor until none are left or the host refuses, and words failures as one
 * line. A nonzero result of writeAll is an errno, the form describeWriteFailure takes.
 */
#include "base/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/error_messages.h"
#include "base/message_quoting.h"

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;  // a descriptor that takes nothing and tells no reason
    // A write may take only part: 4 of 10 bytes leave 6 for the next turn.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

WriteFailure describeWriteFailure(std::string_view name, int err) {
  // An exhausted quota or file size limit counts as full too.
  const bool full = err == ENOSPC || err == EDQUOT || err == EFBIG;
  const ErrorNumber number = full ? errors::diskFull : errors::deviceIoError;
  return WriteFailure{number, describeFailure(name, number, std::strerror(err))};
}

std::string describeFailure(std::string_view name, ErrorNumber number, std::string_view reason) {
  std::string message = quotedForMessage(name);
  message += ": ";
  message += errorMessage(number);
  message += " (error " + std::to_string(number.value) + "): ";
  message += reason;
  return message;
}
