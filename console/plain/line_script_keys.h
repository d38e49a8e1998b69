#pragma once
// Keys for a run without a person: each line of a non-terminal standard input answers one
// question, typed as keys and followed by Enter.

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "console/key_source.h"

/// The keys that type the answer `line` (without its line end), as a person would type it.
std::vector<Key> keysOfAnswerLine(std::string_view line);

class LineScriptKeys : public KeySource {
 public:
  /// Reads answer lines from `fd` (standard input); the descriptor stays the caller's.
  explicit LineScriptKeys(int fd) : fd_(fd) {}

  /// Never a key: typed-ahead keys do not exist in a script. Throws TerminationRequest
  /// after SIGTERM or SIGHUP.
  std::optional<Key> pollKey() override;
  /// The next byte of the current answer line, Enter at its end; Ctrl-Break when the input
  /// has ended, which breaks off the question.
  Key waitKey() override;
  /// Whether the input has ended under a question.
  bool answersRanOut() const override { return ended_; }

 private:
  bool readLine();

  int fd_;
  std::deque<Key> pending_;
  bool ended_ = false;
};
