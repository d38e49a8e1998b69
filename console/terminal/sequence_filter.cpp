#include "console/terminal/sequence_filter.h"

namespace {
constexpr unsigned char escape = 0x1B;
constexpr unsigned char eightBitCsi = 0x9B;  // CSI: control sequence introducer
constexpr unsigned char eightBitSs3 = 0x8F;  // SS3: single shift three

bool isFinal(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}
bool isIntermediate(unsigned char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool isParameterByte(unsigned char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

bool SequenceFilter::isIntroducer(char byte) {
  const auto c = static_cast<unsigned char>(byte);
  return c == escape || c == eightBitCsi || c == eightBitSs3;
}

void SequenceFilter::begin(char introducer) {
  *this = SequenceFilter();
  const auto c = static_cast<unsigned char>(introducer);
  kind_ = c == eightBitCsi ? Kind::csi : c == eightBitSs3 ? Kind::ss3 : Kind::escape;
  length_ = 1;
}

SequenceFilter::Step SequenceFilter::add(char byte) {
  if (++length_ > maxLength) faulty_ = true;
  switch (kind_) {
    case Kind::escape:
      return addToEscape(byte);
    case Kind::csi:
      return addToCsi(byte);
    case Kind::linuxKey:
      return addToLinuxKey(byte);
    case Kind::ss3:
      return addToSs3(byte);
    case Kind::mouseReport:
      return addToMouseReport();
  }
  return Step::broken;
}

SequenceFilter::Step SequenceFilter::addToEscape(char byte) {
  if (byte == '[') {
    kind_ = Kind::csi;
    return Step::more;
  }
  if (byte == 'O') {
    kind_ = Kind::ss3;
    return Step::more;
  }
  return Step::whole;  // ESC and one byte: Alt with that key
}

SequenceFilter::Step SequenceFilter::addToCsi(char byte) {
  const auto c = static_cast<unsigned char>(byte);
  if (bodyLength_++ == 0 && c == '[') {
    kind_ = Kind::linuxKey;
    return Step::more;
  }
  if (isFinal(c)) return finish(c);
  if (isParameterByte(c)) {
    addParameterByte(byte);
    return Step::more;
  }
  if (isIntermediate(c)) {
    faulty_ = true;  // the library takes the intermediate into the key's table index
    return Step::more;
  }
  return Step::broken;
}

SequenceFilter::Step SequenceFilter::addToLinuxKey(char byte) {
  const auto c = static_cast<unsigned char>(byte);
  if (c >= 'A' && c <= 'E') return Step::whole;
  return isFinal(c) ? Step::unknown : Step::broken;
}

SequenceFilter::Step SequenceFilter::addToSs3(char byte) {
  const auto c = static_cast<unsigned char>(byte);
  if (isFinal(c)) return faulty_ ? Step::unknown : Step::whole;
  if (isParameterByte(c) || isIntermediate(c)) {
    // SS3 with parameters: no key the library knows; followed to its final byte, dropped.
    kind_ = Kind::csi;
    bodyLength_ = 1;
    faulty_ = true;
    return Step::more;
  }
  return Step::broken;
}

SequenceFilter::Step SequenceFilter::addToMouseReport() {
  // Any byte, a control or ESC included, is part of the report; the whole is dropped.
  return --mouseBytesLeft_ == 0 ? Step::unknown : Step::more;
}

void SequenceFilter::addParameterByte(char byte) {
  const auto c = static_cast<unsigned char>(byte);
  if (c == ';') {
    digits_ = 0;
    if (++parameters_ > maxParameters) faulty_ = true;
    return;
  }
  if (!isDigit(c)) {
    // Sub-parameters (:) the library adds into the number; private markers (< = > ?) it
    // takes into the key's table index.
    faulty_ = true;
    return;
  }
  if (++digits_ > maxDigits) {
    faulty_ = true;
    return;
  }
  if (parameters_ == 1)
    firstParameter_ = (firstParameter_ < 0 ? 0 : firstParameter_ * 10) + (c - '0');
  if (parameters_ == 3) thirdPresent_ = true;
}

SequenceFilter::Step SequenceFilter::finish(char final) {
  if (faulty_) return Step::unknown;
  // CSI M with fewer than three parameters: a mouse report of the old form, which the
  // library completes with the next three bytes, reading past its buffer when they are
  // short. No report is ever asked for: the report and its bytes are dropped whole, and a
  // report cut short by the wait goes with the faulty.
  if (final == 'M') {
    if (parameters_ >= 3) return Step::unknown;
    kind_ = Kind::mouseReport;
    mouseBytesLeft_ = mouseReportBytes;
    faulty_ = true;
    return Step::more;
  }
  // CSI code u (a key by its character) and CSI 27 ; modifiers ; code ~ (xterm's other keys
  // with modifiers): the library reads the character's parameter even when it is absent.
  if (final == 'u' && firstParameter_ < 0) return Step::unknown;
  if (final == '~' && firstParameter_ == 27 && !thirdPresent_) return Step::unknown;
  return Step::whole;
}
