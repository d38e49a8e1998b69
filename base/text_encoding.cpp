#include "base/text_encoding.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::uint8_t endOfDataByte = 26;

/// The length of the well-formed UTF-8 sequence at `at` (its first byte 128 or more), 0 when
/// it is not well-formed, or the bytes up to `end` when one well-formed so far is cut there.
std::size_t sequenceAt(const std::uint8_t* at, const std::uint8_t* end) {
  const std::uint8_t lead = *at;
  std::size_t length = 0;
  std::uint8_t low = 0x80;  // the range of the second byte: narrower after some leads
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  const std::size_t present = std::min<std::size_t>(length, static_cast<std::size_t>(end - at));
  for (std::size_t i = 1; i < present; ++i) {
    const std::uint8_t byte = at[i];
    const std::uint8_t from = i == 1 ? low : 0x80;
    const std::uint8_t to = i == 1 ? high : 0xBF;
    if (byte < from || byte > to) return 0;
  }
  return present;
}
}  // namespace

TextEncoding encodingOf(std::span<const std::uint8_t> start) {
  if (start.size() >= byteOrderMark.size() &&
      std::memcmp(start.data(), byteOrderMark.data(), byteOrderMark.size()) == 0) {
    return TextEncoding::utf8;
  }
  const std::size_t window = std::min(start.size(), encodingWindow);
  const std::uint8_t* at = start.data();
  const auto* stop = static_cast<const std::uint8_t*>(std::memchr(at, endOfDataByte, window));
  const std::uint8_t* end = stop == nullptr ? at + window : stop;
  bool high = false;
  while (at < end) {
    const std::uint8_t byte = *at;
    if (byte < 0x80) {
      if (byte == 0) return TextEncoding::cp437;
      ++at;
      continue;
    }
    const std::size_t length = sequenceAt(at, end);
    if (length == 0) return TextEncoding::cp437;
    high = true;
    at += length;
  }
  return high ? TextEncoding::utf8 : TextEncoding::cp437;
}
