#pragma once
// Fuzz target: any bytes from a terminal, fed in pieces with pauses between them; every key
// that comes out must be one the PC keyboard can give, and nothing may stay held for ever.

#include <array>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "console/key.h"
#include "console/terminal/key_decoder.h"
#include "fuzz_support.h"

namespace key_decoder {

using Clock = KeyDecoder::Clock;
using std::chrono::milliseconds;

/// The terminal types the decoder is made for; null uses the ANSI sequences alone.
constexpr std::array<const char*, 6> terminals = {nullptr, "xterm",  "linux",
                                                  "rxvt",  "screen", "ansi"};

/// The pauses a piece header can ask for, around the escape wait of 25 ms.
constexpr std::array<milliseconds, 6> pauses = {milliseconds(0),  milliseconds(1),
                                                milliseconds(10), milliseconds(24),
                                                milliseconds(25), milliseconds(100)};
/// Piece header values past the pauses: ask for a position report, or wait a second.
constexpr int askForReport = 6;

/// The extended scan codes of the PC keyboard (BIOS keyboard buffer, enhanced keyboard).
inline const std::bitset<256>& pcScanCodes() {
  static const std::bitset<256> codes = [] {
    std::bitset<256> set;
    const std::pair<int, int> ranges[] = {
        {0x01, 0x01}, {0x03, 0x03}, {0x0E, 0x1C}, {0x1E, 0x29}, {0x2B, 0x35},
        {0x37, 0x37}, {0x3B, 0x53}, {0x54, 0x71}, {0x72, 0x8C}, {0x8D, 0xA6},
    };
    for (const auto& [low, high] : ranges) {
      for (int s = low; s <= high; ++s) set.set(static_cast<std::size_t>(s));
    }
    return set;
  }();
  return codes;
}

inline bool isPcKey(Key key) {
  return !key.isExtended() || pcScanCodes().test(key.scan);
}

/// Feeds pieces and collects what comes out, checking every input.
class Session {
 public:
  explicit Session(std::uint8_t setup)
      : decoder_(terminals[setup % terminals.size()], (setup & 0x80) != 0) {}

  void feed(std::string_view piece) {
    fed_ += piece.size();
    decoder_.feed(piece, now_);
    drain();
  }
  void pause(milliseconds length) {
    now_ += length;
    drain();
  }
  void askForPositionReport() {
    decoder_.expectPositionReport();
    expecting_ = true;
  }
  /// Long after the last byte: everything held has come out.
  void finish() {
    pause(milliseconds(1000));
    require(!decoder_.deadline(), "bytes still held long after the last one");
  }

 private:
  void drain() {
    while (const std::optional<TerminalInput> input = decoder_.next(now_)) {
      ++produced_;
      require(produced_ <= fed_, "more inputs than bytes fed");
      if (const Key* key = std::get_if<Key>(&*input)) {
        require(isPcKey(*key), "a key the PC keyboard cannot give, scan code", key->scan);
      } else {
        require(expecting_, "a position report that was not asked for");
        require(!decoder_.expectingPositionReport(), "still expecting after the report");
        expecting_ = false;
      }
    }
  }

  KeyDecoder decoder_;
  Clock::time_point now_{};
  std::size_t fed_ = 0;
  std::size_t produced_ = 0;
  bool expecting_ = false;
};

/// The bytes the pieces of `bytes` feed, without the header bytes.
FUZZ_CHECKER inline std::string fedBytes(std::string_view bytes) {
  FuzzInput in(bytes);
  in.byte();
  std::string fed;
  while (!in.empty()) fed += in.bytes(in.byte() & 0x1F);
  return fed;
}

/// The digits of a number that the key library's parameters (a long) may not hold.
constexpr std::size_t overflowingDigits = 19;

/// Whether the control sequence (ESC [ or the 8-bit CSI) at `at` holds, before its final byte
/// (@ to ~), an intermediate byte (space to "/") or a number of 19 digits or more.
FUZZ_CHECKER inline bool crashesTheLibrary(std::string_view fed, std::size_t at) {
  std::size_t j = at + 1;
  if (fed[at] == '\x1b' && j < fed.size() && fed[j] == '[') {
    ++j;
  } else if (fed[at] != '\x9b') {
    return false;
  }
  std::size_t digits = 0;
  for (; j < fed.size() && !(fed[j] >= 0x40 && fed[j] <= 0x7E); ++j) {
    if (fed[j] >= 0x20 && fed[j] <= 0x2F) return true;
    // The library skips other bytes inside a number; only a separator starts a new one.
    if (fed[j] == ';' || fed[j] == ':') digits = 0;
    if (fed[j] >= '0' && fed[j] <= '9') ++digits;
    if (digits >= overflowingDigits) return true;
  }
  return false;
}

/// Whether the fed bytes hold a control sequence that crashes the terminal key library
/// (crashesTheLibrary): known faults, kept in the corpus; the fuzzer steps round them to
/// reach the rest.
FUZZ_CHECKER inline bool holdsKnownLibraryCrash(std::string_view bytes) {
  const std::string fed = fedBytes(bytes);
  for (std::size_t i = 0; i < fed.size(); ++i) {
    if (crashesTheLibrary(fed, i)) return true;
  }
  return false;
}

/// Byte 1 picks the terminal and UTF-8; then each header byte gives a piece length (its low
/// 5 bits) and what comes before the piece (its high 3 bits: a pause, or a report request).
inline void run(std::string_view bytes) {
  FuzzInput in(bytes);
  Session session(in.byte());
  while (!in.empty()) {
    const std::uint8_t header = in.byte();
    const int before = header >> 5;
    if (before == askForReport) {
      session.askForPositionReport();
    } else {
      session.pause(before < static_cast<int>(pauses.size()) ? pauses[before] : milliseconds(1000));
    }
    session.feed(in.bytes(header & 0x1F));
  }
  session.finish();
}

}  // namespace key_decoder
