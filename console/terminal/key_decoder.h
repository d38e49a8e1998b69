#pragma once
// Turns the bytes a terminal sends into PC keys and cursor position reports. A pure state
// machine: bytes and the time come from outside, so it runs the same under test.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "console/key.h"
#include "console/screen_types.h"

struct TermKey;

/// What the terminal said: a key, or the answer to a cursor position query.
using TerminalInput = std::variant<Key, CellPosition>;

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  /// How long a started escape sequence may wait for its next byte before its bytes count
  /// as keys of their own (a lone Esc).
  static constexpr std::chrono::milliseconds escapeWait{25};

  /// A decoder for the terminal type `term` (its terminfo key strings are used; null or an
  /// unknown type uses the common ANSI sequences alone). `utf8`: the bytes are UTF-8 text,
  /// else single bytes of an 8-bit character set read as Latin-1.
  KeyDecoder(const char* term, bool utf8);
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  /// The next ESC [ row ; column R is the answer to a position query, not a key (xterm
  /// sends the same bytes for F3 with modifiers). Cleared when the report arrives.
  void expectPositionReport() { expectingReport_ = true; }
  bool expectingPositionReport() const { return expectingReport_; }

  /// Takes bytes the terminal sent at `now`.
  void feed(std::string_view bytes, Clock::time_point now);
  /// The next complete input, or nullopt. A sequence still incomplete at `now`, escapeWait
  /// after its last byte, is taken as the keys it holds.
  std::optional<TerminalInput> next(Clock::time_point now);
  /// When an incomplete sequence will be given up on; nullopt when none is held.
  std::optional<Clock::time_point> deadline() const;

 private:
  enum class Match { none, prefix, whole };
  void take(char byte);
  Match matchHeld() const;
  void acceptHeld();
  void releaseHeld();
  void pushToLibrary(std::string_view bytes);
  void drainLibrary(bool force);
  bool libraryIncomplete() const { return libraryWaiting_; }

  TermKey* termkey_;
  std::string held_;  ///< the start of a sequence this class decodes itself
  std::deque<TerminalInput> ready_;
  bool expectingReport_ = false;
  bool libraryWaiting_ = false;  ///< libtermkey holds the start of a sequence
  Clock::time_point lastByte_{};
};
