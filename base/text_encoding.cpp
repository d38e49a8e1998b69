#include "base/text_encoding.h"

#include <algorithm>
#include <cstring>

#include "base/noting_copy.h"
#include "base/utf8_weight.h"

namespace {
constexpr std::uint8_t endOfDataByte = 26;

/// The bytes of the sequence lead byte `lead` (128 or more) begins; 0 for a byte that begins
/// none.
std::size_t sequenceLength(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

/// The length of the well-formed UTF-8 sequence at `at` (its first byte 128 or more), 0 when
/// it is not well-formed, or the bytes up to `end` when one well-formed so far is cut there.
std::size_t sequenceAt(const std::uint8_t* at, const std::uint8_t* end) {
  const std::uint8_t lead = *at;
  const std::size_t length = sequenceLength(lead);
  if (length == 0) return 0;
  std::uint8_t low = 0x80;  // the range of the second byte: narrower after some leads
  std::uint8_t high = 0xBF;
  if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
  if (lead == 0xED) high = 0x9F;  // surrogates
  if (lead == 0xF0) low = 0x90;   // overlong below U+10000
  if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  const std::size_t present = std::min<std::size_t>(length, static_cast<std::size_t>(end - at));
  for (std::size_t i = 1; i < present; ++i) {
    const std::uint8_t byte = at[i];
    const std::uint8_t from = i == 1 ? low : 0x80;
    const std::uint8_t to = i == 1 ? high : 0xBF;
    if (byte < from || byte > to) return 0;
  }
  return present;
}

/// Whether the bytes from `at` to `end` hold a zero byte or a sequence that is not
/// well-formed (one cut by `end` counts as well-formed); whether they hold a byte of 128 or more into `high`.
bool malformedIn(const std::uint8_t* at, const std::uint8_t* end, bool& high) {
  while (at < end) {
    const std::uint8_t byte = *at;
    if (byte < 0x80) {
      if (byte == 0) return true;
      ++at;
      continue;
    }
    const std::size_t length = sequenceAt(at, end);
    if (length == 0) return true;
    high = true;
    at += length;
  }
  return false;
}

bool startsWithMark(std::span<const std::uint8_t> start) {
  return start.size() >= byteOrderMark.size() &&
         std::memcmp(start.data(), byteOrderMark.data(), byteOrderMark.size()) == 0;
}

/// The data of the window at the front of `start`: up to its end or a byte 26.
std::span<const std::uint8_t> windowData(std::span<const std::uint8_t> start) {
  const std::size_t window = std::min(start.size(), encodingWindow);
  const void* stop = std::memchr(start.data(), endOfDataByte, window);
  if (stop == nullptr) return start.first(window);
  return start.first(static_cast<std::size_t>(static_cast<const std::uint8_t*>(stop) -
                                              start.data()));
}
}  // namespace

FirstBytesEncoding firstBytesEncoding(std::span<const std::uint8_t> start) {
  if (startsWithMark(start)) return {TextEncoding::utf8, true};
  const std::span<const std::uint8_t> data = windowData(start);
  bool high = false;
  const bool endOfData = data.size() < std::min(start.size(), encodingWindow);
  // The look stops at the first malformed sequence: code page 437 whatever came before.
  if (malformedIn(data.data(), data.data() + data.size(), high)) {
    return {TextEncoding::cp437, true};
  }
  return {high ? TextEncoding::utf8 : TextEncoding::cp437, endOfData};
}

TextEncoding encodingOf(std::span<const std::uint8_t> start) {
  return firstBytesEncoding(start).encoding;
}

bool encodingSettledBy(std::span<const std::uint8_t> start) {
  return firstBytesEncoding(start).settled;
}

namespace {
/// The bytes at the end of the `size` bytes at `at` that begin a sequence they cannot hold
/// whole; 0 when the last sequence is whole or its lead begins none.
std::size_t cutAtEnd(const std::uint8_t* at, std::size_t size) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, size); ++back) {
    const std::uint8_t byte = at[size - back];
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    return sequenceLength(byte) > back ? back : 0;
  }
  return 0;
}
}  // namespace

const std::uint8_t* WholeSourceEncoding::completeCarried(const std::uint8_t* at,
                                                         const std::uint8_t* end) {
  const std::size_t length = sequenceLength(carried_[0]);
  while (carriedBytes_ < length && at < end) carried_[carriedBytes_++] = *at++;
  if (sequenceAt(carried_, carried_ + carriedBytes_) != carriedBytes_) {
    fail();
  } else if (carriedBytes_ == length) {
    carriedBytes_ = 0;
  }
  return at;
}

void WholeSourceEncoding::take(std::span<const std::uint8_t> bytes) {
  if (settled_) return;
  // Before the first byte above 127, most blocks are ASCII without a zero byte, told many
  // bytes at a time: a byte 26 among them changes nothing, and the reading ends there.
  if (!high_ && carriedBytes_ == 0) {
    const byte_scan::CopyNotes notes = byte_scan::noting<1, true>(bytes.data(), bytes.size());
    if (!notes.below && !notes.high) return;
  }
  const std::uint8_t* at = bytes.data();
  const auto* stop =
      static_cast<const std::uint8_t*>(std::memchr(at, endOfDataByte, bytes.size()));
  const std::uint8_t* end = stop == nullptr ? at + bytes.size() : stop;
  if (carriedBytes_ > 0) at = completeCarried(at, end);
  if (settled_ || at == end) {
    if (stop != nullptr) finish();
    return;
  }
  const auto size = static_cast<std::size_t>(end - at);
  const byte_scan::CopyNotes notes = byte_scan::noting<1, true>(at, size);
  if (notes.below) return fail();
  if (notes.high) {
    high_ = true;
    // A sequence the block's end cuts is carried to the next block.
    const std::size_t body = size - cutAtEnd(at, size);
    // The quick look passes well-formed text but for the leads with narrower ranges, and
    // lets the last sequence be cut: one that is, before the carried bytes, is malformed.
    bool high = false;
    const bool whole = byte_scan::utf8Weight(at, body).whole && cutAtEnd(at, body) == 0;
    if (!whole && malformedIn(at, at + body, high)) return fail();
    if (!whole && cutAtEnd(at, body) != 0) return fail();
    carriedBytes_ = size - body;
    std::memcpy(carried_, at + body, carriedBytes_);
  }
  if (stop != nullptr) finish();
}
