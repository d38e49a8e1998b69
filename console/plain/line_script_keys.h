#pragma once
// Keys for a run without a person: each line of a non-terminal standard input answers one
// question, typed as keys and followed by Enter.

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "base/host_encoding.h"
#include "console/key_source.h"

/// The keys that type the answer `line` (without its line end, in the character set `host`,
/// as scripts and command lines are written), as a person would type it: code page 437
/// characters, "?" for one without a glyph there; under the C locale the bytes as they are.
std::vector<Key> keysOfAnswerLine(std::string_view line, const HostEncoding& host);

class LineScriptKeys : public KeySource {
 public:
  /// Reads answer lines from `fd` (standard input); the descriptor stays the caller's.
  /// `batchedLooks`: nobody watches the frames between two questions either (no terminal),
  /// so the console may look at the display and the keys now and then only.
  explicit LineScriptKeys(int fd, bool batchedLooks = false)
      : fd_(fd), host_(HostEncoding::ofLocale()), batchedLooks_(batchedLooks) {}

  /// Never a key: typed-ahead keys do not exist in a script. Throws TerminationRequest
  /// after SIGTERM or SIGHUP.
  std::optional<Key> pollKey() override;
  /// No key ever comes between two questions: as the console was told.
  bool pollsMayBeBatched() const override { return batchedLooks_; }
  bool keysOnlyAtQuestions() const override { return batchedLooks_; }
  /// The next key of the current answer line (see keysOfAnswerLine), Enter at its end;
  /// Ctrl-Break when the input has ended, which breaks off the question.
  Key waitKey() override;
  /// Whether the input has ended under a question.
  bool answersRanOut() const override { return ended_; }

 private:
  bool readLine();

  int fd_;
  HostEncoding host_;  ///< the locale's character set, that answer lines are written in
  std::deque<Key> pending_;
  bool ended_ = false;
  bool batchedLooks_;
};
