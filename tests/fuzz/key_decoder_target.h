#pragma once
// Fuzz target: any bytes from a terminal, fed in pieces with pauses between them; every key
// that comes out must be one the PC keyboard can give, and nothing may stay held for ever.

#include <array>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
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

/// The character sets of the terminal's bytes, by the top two bits of the setup byte (the
/// top bit alone, set, is UTF-8).
constexpr std::array<const char*, 4> codesets = {"ISO-8859-1", "ANSI_X3.4-1968", "UTF-8",
                                                 "UTF-8"};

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
  return !key.isExtended() || pcScanCodes().test(key.scan) || key == Key::refused();
}

/// Feeds pieces and collects what comes out, checking every input.
class Session {
 public:
  explicit Session(std::uint8_t setup)
      : decoder_(terminals[setup % terminals.size()], codesets[setup >> 6]) {}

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
