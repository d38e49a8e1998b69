#pragma once
// Where keys come from: the terminal, lines of a script on standard input, or a test double.

#include <chrono>
#include <optional>

#include "console/key.h"

class KeySource {
 public:
  virtual ~KeySource() = default;
  /// The next typed-ahead key, without waiting; nullopt when none waits.
  virtual std::optional<Key> pollKey() = 0;
  /// The next key, waiting for it as long as it takes (the answer line, the key prompt).
  virtual Key waitKey() = 0;
  /// Whether keys reach this source only now and then anyway (a terminal read at most once
  /// a millisecond), so that the console may leave out most polls, and the frames drawn
  /// with them, between two looks.
  virtual bool pollsMayBeBatched() const { return false; }
  /// Drops every key typed so far, also one whose bytes may still be the start of a longer
  /// key (a lone Esc that the terminal has sent but not yet finished).
  virtual void discardKeys() {
    while (pollKey()) {
    }
  }
};
