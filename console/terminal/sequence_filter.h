#pragma once
// Follows one escape sequence from the terminal byte by byte and says when it ends and
// whether the key library may be given it. libtermkey reads some shapes out of bounds: an
// intermediate byte or a private marker before a cursor key's final byte, a number too long
// for a long, more parameters than it has room for, a character parameter left out, and a
// mouse report in the old form (CSI M and three raw bytes) cut short or made of zero bytes.

#include <cstddef>

class SequenceFilter {
 public:
  /// What the sequence is once a byte is added.
  enum class Step {
    more,     ///< not ended yet
    whole,    ///< ended, and well formed
    unknown,  ///< ended, but not a shape the decoder passes on: dropped whole
    broken,   ///< the byte cannot be part of it: the sequence ended before the byte
  };

  /// The longest sequence passed on; a longer one is unknown.
  static constexpr std::size_t maxLength = 32;
  /// The raw bytes that follow CSI M in a mouse report of the old form (button, column, row).
  static constexpr int mouseReportBytes = 3;
  /// The most digits in one parameter, and the most parameters, of a sequence passed on.
  static constexpr int maxDigits = 5;
  static constexpr int maxParameters = 8;

  /// Whether `byte` begins a sequence: ESC, the 8-bit CSI or the 8-bit SS3.
  static bool isIntroducer(char byte);

  /// Starts a sequence at `introducer` (isIntroducer).
  void begin(char introducer);
  /// Adds the next byte.
  Step add(char byte);
  /// Nothing but the introducer (ESC, or the 8-bit CSI or SS3) yet.
  bool atIntroducer() const { return length_ == 1; }
  /// The sequence can no longer be passed on, whatever follows.
  bool faulty() const { return faulty_; }

 private:
  enum class Kind { escape, csi, linuxKey, ss3, mouseReport };
  Step addToEscape(char byte);
  Step addToCsi(char byte);
  Step addToLinuxKey(char byte);
  Step addToSs3(char byte);
  Step addToMouseReport();
  void addParameterByte(char byte);
  Step finish(char final);

  Kind kind_ = Kind::escape;
  std::size_t length_ = 0;
  std::size_t bodyLength_ = 0;  ///< bytes after ESC [ or the 8-bit CSI
  int parameters_ = 1;          ///< parameters begun so far (a sequence has at least one)
  int digits_ = 0;              ///< digits of the current parameter
  long firstParameter_ = -1;    ///< -1 while absent
  bool thirdPresent_ = false;
  int mouseBytesLeft_ = 0;      ///< raw bytes of a mouse report still to come
  bool faulty_ = false;
};
