#pragma once
// Turns the bytes a terminal sends into PC keys and cursor position reports. A pure state
// machine: bytes and the time come from outside, so it runs the same under test.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/host_encoding.h"
#include "console/key.h"
#include "console/screen_types.h"
#include "console/terminal/sequence_filter.h"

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
  /// unknown type uses the common ANSI sequences alone) whose characters come in the
  /// character set `codeset` (as nl_langinfo names it): UTF-8 text, or single bytes of an
  /// 8-bit set taken as code page 437 through iconv ("ANSI_X3.4-1968", the C locale's:
  /// bytes 128 to 255 as they are). A character without a code page 437 code is
  /// Key::refused().
  KeyDecoder(const char* term, std::string_view codeset);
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
  /// When the bytes of the escape sequence held now began to arrive; nullopt when none is
  /// held. The same value for as long as the same Esc is held.
  std::optional<Clock::time_point> escapeHeldSince() const;

 private:
  void take(char byte);
  bool opensSequence(char byte, bool afterEscape) const;
  void hold(char byte);
  void addToHeld(char byte);
  bool isUnendedKeyString() const;
  std::optional<TerminalInput> ownInput() const;
  void acceptHeld();
  void passHeld();
  void releaseHeld();
  void endBrokenHeld();
  void clearHeld();
  void pushAlone(char byte);
  void pushHostByte(char byte);
  void pushToLibrary(std::string_view bytes);
  void noteUtf8(char byte);
  void drainLibrary(bool force);

  TermKey* termkey_;
  HostEncoding host_;
  bool utf8_;
  /// Key strings of the terminal that the escape grammar would hold on past their end
  /// (rxvt's Shift keys end in $): whole as soon as they are held.
  std::vector<std::string> unendedKeyStrings_;
  SequenceFilter filter_;
  std::string held_;         ///< the started escape sequence, up to SequenceFilter::maxLength
  bool metaEscape_ = false;  ///< an ESC came before held_: Alt with the sequence
  std::deque<TerminalInput> ready_;
  bool expectingReport_ = false;
  bool libraryWaiting_ = false;  ///< libtermkey holds the start of a key
  int utf8Continuations_ = 0;    ///< continuation bytes libtermkey still expects in UTF-8
  Clock::time_point lastByte_{};
  Clock::time_point heldSince_{};
};
