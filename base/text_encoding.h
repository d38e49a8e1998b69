#pragma once
// Text encodings: how the bytes of a source stand for characters, the choice among them, and
// the rule that picks one from a source's first bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/line_end.h"

/// How the bytes of a text file stand for characters.
enum class TextEncoding : std::uint8_t {
  cp437,  ///< one byte, one character, one column: code page 437
  utf8,   ///< UTF-8: grapheme clusters of display columns
};

/// How a run picks the encoding of its source: from the source's first bytes, or as given.
enum class EncodingChoice : std::uint8_t { automatic, cp437, utf8 };

/// The choice that always gives `encoding`.
constexpr EncodingChoice fixedChoice(TextEncoding encoding) {
  return encoding == TextEncoding::utf8 ? EncodingChoice::utf8 : EncodingChoice::cp437;
}

/// The UTF-8 byte-order mark.
inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

/// How many bytes the rule below looks at: the first 64 KiB of a source.
inline constexpr std::size_t encodingWindow = 64 * 1024;

/// The encoding of a source whose first bytes are `start` (at most `encodingWindow` of them
/// are looked at): UTF-8 when it begins with the byte-order mark, or when its data (what comes
/// before any byte 26) holds a byte of 128 or more, no zero byte, and only well-formed UTF-8;
/// a sequence cut by the end of the window counts as well-formed, overlong forms, surrogates
/// and values past U+10FFFF do not. Code page 437 otherwise, nothing at all included.
TextEncoding encodingOf(std::span<const std::uint8_t> start);

/// Whether the encoding of a source whose first bytes are `start` is settled by them, before
/// the rest is read: by the byte-order mark, by a zero byte or a sequence that is not
/// well-formed among the data they hold (code page 437 whatever follows), or by a byte 26
/// there (the data end within them).
bool encodingSettledBy(std::span<const std::uint8_t> start);

/// What a source's first bytes tell of its encoding: encodingOf and encodingSettledBy at once,
/// the bytes looked at once.
struct FirstBytesEncoding {
  TextEncoding encoding;
  bool settled;
};
FirstBytesEncoding firstBytesEncoding(std::span<const std::uint8_t> start);

/// The encoding of a whole source, found from its bytes as they are read: UTF-8 when its data
/// (what comes before any byte 26) holds a byte of 128 or more, no zero byte and only
/// well-formed UTF-8 (as encodingOf has it, a sequence cut by the end of the data counting as
/// well-formed); code page 437 otherwise. Fed a source without its byte-order mark.
class WholeSourceEncoding {
 public:
  /// Takes the next bytes of the source, one block after another, as a reading of its lines
  /// takes them: none after the block that holds a byte 26.
  void take(std::span<const std::uint8_t> bytes);
  /// Takes the end of the source.
  void finish() { settled_ = true; }
  /// True once nothing the source may still hold changes the verdict: a zero byte or a
  /// sequence that is not well-formed was met, or the end of the data (a byte 26 settles it
  /// only where a byte above 127 or a zero byte stands in its block; the reading of lines
  /// ends there anyway).
  bool settled() const { return settled_; }
  /// The verdict on the bytes taken so far; final once settled.
  TextEncoding encoding() const {
    return high_ && !malformed_ ? TextEncoding::utf8 : TextEncoding::cp437;
  }

 private:
  void fail() {
    malformed_ = true;
    settled_ = true;
  }
  /// Completes the sequence the last block cut with the first bytes of `at` to `end`;
  /// answers where the bytes after it begin.
  const std::uint8_t* completeCarried(const std::uint8_t* at, const std::uint8_t* end);

  std::uint8_t carried_[4] = {};  ///< a sequence cut by the end of the last block
  std::size_t carriedBytes_ = 0;
  bool high_ = false;
  bool malformed_ = false;
  bool settled_ = false;
};

/// The encoding `choice` gives for a source whose first bytes are `start`.
inline TextEncoding encodingFor(EncodingChoice choice, std::span<const std::uint8_t> start) {
  switch (choice) {
    case EncodingChoice::automatic:
      return encodingOf(start);
    case EncodingChoice::utf8:
      return TextEncoding::utf8;
    case EncodingChoice::cp437:
      break;
  }
  return TextEncoding::cp437;
}

/// Whether `text` begins with the UTF-8 byte-order mark.
constexpr bool startsWithByteOrderMark(std::string_view text) {
  return text.starts_with(byteOrderMark);
}

/// How an opened source is read: the rule its lines end by, its encoding, and whether it
/// opens with a byte-order mark, which belongs to no line.
struct SourceForm {
  LineEndRule lineEnds = LineEndRule::dos;
  TextEncoding encoding = TextEncoding::cp437;
  bool byteOrderMark = false;
  /// False when `encoding` is the first bytes' guess under the automatic choice, which the
  /// whole source may still overturn (see WholeSourceEncoding).
  bool encodingSettled = true;
};
