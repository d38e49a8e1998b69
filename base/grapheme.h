#pragma once
// UTF-8 text as the eye sees it: extended grapheme clusters, their display columns and whether
// they show, independent of the locale.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/quantity.h"
#include "base/text_encoding.h"
#include "base/unicode_plane.h"

/// What a cluster is to the text rules.
enum class GraphemeKind : std::uint8_t {
  visible,    ///< shows something
  space,      ///< U+0020 or another space separator (no-break, ideographic, ...)
  control,    ///< a C0 control character, 0 to 31: one byte, its effects as ever
  c1Control,  ///< U+0080 to U+009F
  ignorable,  ///< only default-ignorable characters (zero-width space, joiner, BOM, ...)
  invalid,    ///< one byte that is not part of well-formed UTF-8
};

/// One cluster at the front of a text.
struct Grapheme {
  std::size_t bytes;  ///< its length in bytes, at least 1
  Columns width;      ///< its display columns: 0, 1 or 2
  GraphemeKind kind;
};

/// The cluster at the start of `text` (not empty), by the extended grapheme cluster rules:
/// a C0 control is a cluster of its own; a byte that does not begin well-formed UTF-8 is a
/// cluster of one byte and one column, and no cluster reaches over one. Two columns when the
/// base is East Asian Wide or Fullwidth, for an emoji sequence whatever its base (presentation
/// with U+FE0F, a modifier, pictographs joined by U+200D) and for a pair of regional
/// indicators; none when the cluster is only default-ignorable characters; one otherwise
/// (ambiguous width included).
Grapheme firstGrapheme(std::string_view text);

/// firstGrapheme worked out by the cluster rules and the library's properties alone, without
/// the shortcuts for ASCII and plain characters; the same result, at a higher cost.
Grapheme clusterByRules(std::string_view text);

/// Whether the cluster `cluster` (as firstGrapheme cut it) begins with a character that leans on
/// the one before it: a combining or spacing mark, an emoji modifier, a zero-width joiner. Such
/// a cluster stands alone only after a control or an invalid byte, and never begins a line
/// that a break makes.
bool leansOnPrevious(std::string_view cluster);

/// Steps through UTF-8 text cluster by cluster, cutting and measuring each as firstGrapheme
/// does; in runs of plain characters (most letters of most scripts) and ASCII each character
/// is decoded once, the one after a cluster being kept for the next step.
class GraphemeCursor {
 public:
  explicit GraphemeCursor(std::string_view text) : text_(text) {}
  /// The cluster at offset() (not at the end), and steps past it. Inline: the walks of long
  /// lines call it for every character.
  Grapheme next();
  std::size_t offset() const { return at_; }
  bool atEnd() const { return at_ == text_.size(); }
  /// The length of the well-formed 2- or 3-byte sequence at `at` (before `end`, its lead above
  /// 127), its code point put in `c`; 0 for anything else.
  static std::size_t planeSequence(const unsigned char* at, const unsigned char* end,
                                   char32_t& c);
  /// planeSequence for a plain character only (see unicode_plane.h), its table entry put in
  /// `info`; 0 for anything else.
  static std::size_t plainSequence(const unsigned char* at, const unsigned char* end,
                                   std::uint8_t& info);

 private:
  /// The step past the cluster at offset() by the full rules, when a character that is not
  /// plain begins it or follows its first.
  [[gnu::noinline]] Grapheme fullStep();

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t aheadBytes_ = 0;  // a plain character decoded at at_ already: its length, or 0
  std::uint8_t aheadInfo_ = 0;  // and what the table says of it
};

[[gnu::always_inline]] inline std::size_t GraphemeCursor::planeSequence(const unsigned char* at,
                                                 const unsigned char* end, char32_t& c) {
  const unsigned lead = at[0];
  const auto left = static_cast<std::size_t>(end - at);
  if (lead < 0xE0) {
    if (lead < 0xC2 || left < 2 || (at[1] & 0xC0) != 0x80) return 0;
    c = static_cast<char32_t>(((lead & 0x1F) << 6) | (at[1] & 0x3F));
    return 2;
  }
  if (lead > 0xEF || left < 3 || (at[1] & 0xC0) != 0x80 || (at[2] & 0xC0) != 0x80) return 0;
  c = static_cast<char32_t>(((lead & 0x0F) << 12) | ((at[1] & 0x3F) << 6) | (at[2] & 0x3F));
  return c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? 0 : 3;  // overlong, or a surrogate
}

[[gnu::always_inline]] inline std::size_t GraphemeCursor::plainSequence(
    const unsigned char* at, const unsigned char* end, std::uint8_t& info) {
  char32_t c = 0;
  const std::size_t length = planeSequence(at, end, c);
  if (length == 0) return 0;
  info = unicode_plane::entries[c];
  return (info & unicode_plane::plainBit) != 0 ? length : 0;
}

[[gnu::always_inline]] inline Grapheme GraphemeCursor::next() {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
  const unsigned char* end = bytes + text_.size();
  const unsigned char* at = bytes + at_;
  const unsigned char lead = *at;
  // The character at at_ as the table sees it, when it is ASCII from 32 up or plain: such a
  // one is a cluster alone unless what follows it leans on it.
  std::size_t length = 1;
  std::uint8_t info = 0;
  if (lead < 0x80) {
    if (lead < 32) {  // a C0 control: a cluster of its own whatever follows
      ++at_;
      aheadBytes_ = 0;
      return {1, Columns{1}, GraphemeKind::control};
    }
    const std::uint8_t kind = lead == 32 ? unicode_plane::spaceBit : 0;
    info = static_cast<std::uint8_t>(1 | unicode_plane::plainBit | kind);
  } else if (aheadBytes_ != 0) {
    length = aheadBytes_;
    info = aheadInfo_;
  } else {
    length = plainSequence(at, end, info);
    if (length == 0) return fullStep();
  }
  const unsigned char* after = at + length;
  std::size_t aheadBytes = 0;
  std::uint8_t aheadInfo = 0;
  if (after != end && *after >= 0x80) {
    aheadBytes = plainSequence(after, end, aheadInfo);
    if (aheadBytes == 0) return fullStep();
  }
  at_ += length;
  aheadBytes_ = aheadBytes;
  aheadInfo_ = aheadInfo;
  return {length, Columns{info & unicode_plane::widthBits},
          (info & unicode_plane::spaceBit) != 0 ? GraphemeKind::space : GraphemeKind::visible};
}

/// Whether a cluster of `kind` shows: anything but controls, spaces and ignorable characters.
constexpr bool isVisible(GraphemeKind kind) {
  return kind == GraphemeKind::visible || kind == GraphemeKind::invalid;
}

/// The code point of the well-formed UTF-8 sequence at the start of `text` and its length in
/// bytes; length 0 when the start is not well-formed UTF-8 (or `text` is empty).
struct CodePoint {
  char32_t value;
  std::size_t bytes;
};
CodePoint firstCodePoint(std::string_view text);

/// The display columns of `text`: the sum of its clusters' widths.
Columns widthOf(std::string_view text);

/// A width no smaller than widthOf(`text`), found byte by byte without the Unicode tables and
/// equal to it for text of plain letters of one or two columns (Greek, Cyrillic, Chinese...):
/// ASCII and a two-byte lead count 1, a three-byte lead 2, a four-byte lead 3, a continuation
/// byte its lead expects 0, and any other byte 1; so never below half the bytes.
Columns widthBound(std::string_view text);

/// Whether no byte of `text` is above 127: a text that is the same in every encoding here.
bool isAscii(std::string_view text);

/// Whether the first `at` bytes of `text` are ASCII with a cluster beginning right after them
/// (the rest ASCII too when `text` is no longer): a cut there falls as the bytes do.
bool cutsAsBytes(std::string_view text, std::size_t at);

/// An ASCII byte as a unit of its own: one column, a control below 32, a space at 32.
constexpr Grapheme asciiUnit(unsigned char byte) {
  if (byte < 32) return {1, Columns{1}, GraphemeKind::control};
  if (byte == 32) return {1, Columns{1}, GraphemeKind::space};
  return {1, Columns{1}, GraphemeKind::visible};
}

/// firstUnit where the text does not begin with two ASCII bytes.
Grapheme firstUnitBeyondAscii(std::string_view text, TextEncoding encoding);

/// One unit of `text` (not empty) under `encoding`: a byte of one column in code page 437
/// (below 32 a control, 32 a space, visible above), a cluster in UTF-8. An ASCII byte before
/// another ASCII byte or the end is a unit of its own under both, told here without a call.
inline Grapheme firstUnit(std::string_view text, TextEncoding encoding) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80 && (text.size() == 1 || static_cast<unsigned char>(text[1]) < 0x80)) {
    return asciiUnit(lead);
  }
  return firstUnitBeyondAscii(text, encoding);
}
