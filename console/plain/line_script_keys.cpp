#include "console/plain/line_script_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/host_encoding.h"
#include "signals/signal_table.h"

namespace {
/// Reads one byte; false at the end of the input or on a read error. One byte at a time, so
/// that nothing past the current answer is taken from a child program that shares the input.
bool readByte(int fd, char& byte) {
  for (;;) {
    // Waiting in poll(), which a signal always interrupts, lets SIGTERM and SIGHUP end the
    // program while it waits for the next answer line.
    pollfd input{fd, POLLIN, 0};
    if (::poll(&input, 1, -1) < 0) {
      checkTermination();
      if (errno == EINTR) continue;
    }
    checkTermination();
    const ssize_t got = ::read(fd, &byte, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}
}  // namespace

std::vector<Key> keysOfAnswerLine(std::string_view line, const HostEncoding& host) {
  std::vector<Key> keys;
  for (const char c : host.toCp437(line)) {
    // A NUL byte has no key of its own (code 0 is the prefix of extended keys).
    if (c != '\0') keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
  }
  return keys;
}

bool LineScriptKeys::readLine() {
  std::string line;
  char byte = 0;
  bool any = false;
  while (readByte(fd_, byte)) {
    any = true;
    if (byte == '\n') break;
    line.push_back(byte);
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();  // a CR LF line end is one end
  const std::vector<Key> keys = keysOfAnswerLine(line, host_);
  pending_.insert(pending_.end(), keys.begin(), keys.end());
  pending_.push_back(Key::character(13));
  return true;
}

std::optional<Key> LineScriptKeys::pollKey() {
  checkTermination();
  return std::nullopt;
}

Key LineScriptKeys::waitKey() {
  checkTermination();
  if (takeInterrupts() > 0) return Key::ctrlBreak();  // SIGINT breaks off the question
  if (pending_.empty() && (ended_ || !readLine())) {
    ended_ = true;
    return Key::ctrlBreak();
  }
  const Key key = pending_.front();
  pending_.pop_front();
  return key;
}
