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
};
