#include "console/cell_cluster.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "base/unicode_plane.h"

namespace {
constexpr char32_t zeroWidthJoiner = 0x200D;

utf8proc_category_t categoryOf(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

bool isEmojiBase(char32_t c) {
  const auto boundclass = utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->boundclass;
  return boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC ||
         boundclass == UTF8PROC_BOUNDCLASS_E_ZWG;
}

/// Tag characters, which spell out the region of a flag after a black flag emoji.
bool isTag(char32_t c) {
  return c >= 0xE0020 && c <= 0xE007F;
}

/// The most characters a cluster shows in its cells. The longest emoji sequences (a couple
/// with a skin tone each) have ten; a terminal that draws each character of a longer one
/// apart could take many more columns than the cells have.
constexpr std::size_t mostCharactersShown = 10;

/// The Hangul jamo and syllables of a cluster, one letter each ('L' leading, 'V' vowel, 'T'
/// trailing, 'S' a syllable of L and V, 'F' a full one of L, V and T), in order.
char jamoLetter(utf8proc_int32_t c) {
  switch (utf8proc_get_property(c)->boundclass) {
    case UTF8PROC_BOUNDCLASS_L:
      return 'L';
    case UTF8PROC_BOUNDCLASS_V:
      return 'V';
    case UTF8PROC_BOUNDCLASS_T:
      return 'T';
    case UTF8PROC_BOUNDCLASS_LV:
      return 'S';
    case UTF8PROC_BOUNDCLASS_LVT:
      return 'F';
    default:
      return '\0';
  }
}

// The jamo runs that make one syllable (or stand alone), which a terminal draws in the
// cluster's columns; any other run (2,000 leading jamo make one cluster) it may draw a
// character at a time.
constexpr std::string_view oneSyllable[] = {"", "L", "V", "T", "LV", "LVT", "S", "ST", "F"};

/// Whether a terminal could draw `cluster` wider than its cells: more characters than
/// mostCharactersShown, or jamo that are not one syllable.
bool mayDrawWider(std::string_view cluster) {
  std::size_t characters = 0;
  std::string jamo;
  const auto* at = reinterpret_cast<const utf8proc_uint8_t*>(cluster.data());
  for (auto left = static_cast<utf8proc_ssize_t>(cluster.size()); left > 0;) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(at, left, &c);
    if (length <= 0 || ++characters > mostCharactersShown) return true;
    if (const char letter = jamoLetter(c); letter != '\0') jamo += letter;
    at += length;
    left -= length;
  }
  return std::find(std::begin(oneSyllable), std::end(oneSyllable), jamo) == std::end(oneSyllable);
}

/// Whether a format character joined to an emoji base stays: the joiner and the tags.
bool staysInEmoji(char32_t c) {
  return c == zeroWidthJoiner || isTag(c);
}

/// What the table says of a character below U+10000 for the screen: a cluster boundary on
/// both sides of it whatever stands there but a mark or joiner after it, and the columns it
/// takes; or that the cluster rules must look (0).
enum PlainWidth : std::uint8_t { notPlain = 0, plainNarrow = 1, plainWide = 2 };

/// Plain in a cell (unicode_plane.h): assigned, of the cluster class "any other" (no mark,
/// joiner, prepended character, Hangul jamo, pictograph, control), shown as it is (no format
/// character, no separator of lines, not default-ignorable), not private, not ASCII.
PlainWidth plainWidthOf(char32_t c) {
  const std::uint8_t entry = unicode_plane::entries[c];
  if ((entry & unicode_plane::cellPlainBit) == 0) return notPlain;
  return static_cast<PlainWidth>(entry & unicode_plane::widthBits);
}

bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

/// The character of two or three well-formed bytes at `at` and its length; length 0 for
/// anything else (ASCII, four bytes, bytes that are no character, the end of the text).
CodePoint shortCodePoint(std::string_view text, std::size_t at) {
  const std::size_t left = text.size() - at;
  if (left < 2) return {0, 0};
  const auto b0 = static_cast<unsigned char>(text[at]);
  const auto b1 = static_cast<unsigned char>(text[at + 1]);
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (!isContinuation(b1)) return {0, 0};
    return {static_cast<char32_t>((b0 & 0x1F) << 6 | (b1 & 0x3F)), 2};
  }
  if (b0 < 0xE0 || b0 > 0xEF || left < 3) return {0, 0};
  const auto b2 = static_cast<unsigned char>(text[at + 2]);
  const unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80;  // no overlong form
  const unsigned char high = b0 == 0xED ? 0x9F : 0xBF;  // no surrogate
  if (b1 < low || b1 > high || !isContinuation(b2)) return {0, 0};
  return {static_cast<char32_t>((b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F)), 3};
}
}  // namespace

std::size_t columnsAtMost(std::string_view text) {
  // The range of the second byte after each lead of a longer form (no over-long form, no
  // surrogate, nothing above U+10FFFF); the bytes after it are any continuation bytes.
  struct Form {
    unsigned char low, high;
    std::size_t length;
  };
  const auto formOf = [](unsigned char lead) -> Form {
    if (lead >= 0xC2 && lead <= 0xDF) return {0x80, 0xBF, 2};
    if (lead == 0xE0) return {0xA0, 0xBF, 3};
    if (lead == 0xED) return {0x80, 0x9F, 3};
    if (lead >= 0xE1 && lead <= 0xEF) return {0x80, 0xBF, 3};
    if (lead == 0xF0) return {0x90, 0xBF, 4};
    if (lead >= 0xF1 && lead <= 0xF3) return {0x80, 0xBF, 4};
    if (lead == 0xF4) return {0x80, 0x8F, 4};
    return {0, 0, 1};
  };
  std::size_t total = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Form form = formOf(static_cast<unsigned char>(text[at]));
    bool whole = form.length > 1 && at + form.length <= text.size();
    for (std::size_t k = 1; whole && k < form.length; ++k) {
      const auto b = static_cast<unsigned char>(text[at + k]);
      whole = k == 1 ? b >= form.low && b <= form.high : isContinuation(b);
    }
    if (!whole) {
      ++total;
      ++at;
      continue;
    }
    total += form.length >= 3 ? 2 : 1;
    at += form.length;
  }
  return total;
}

CellStep firstCellStep(std::string_view text) {
  // Whether the character at `at` ends the one before it: the end, an ASCII byte (none
  // joins what stands before it) or a plain character.
  const auto endsOneBefore = [&](std::size_t at) {
    if (at == text.size() || static_cast<unsigned char>(text[at]) < 0x80) return true;
    const CodePoint after = shortCodePoint(text, at);
    return after.bytes != 0 && plainWidthOf(after.value) != notPlain;
  };
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80 && (lead < 32 || endsOneBefore(1))) {  // a control stands alone anyway
    return {Grapheme{1, Columns{1}, lead < 32 ? GraphemeKind::control : GraphemeKind::visible},
            1, true, false};
  }
  const CodePoint first = shortCodePoint(text, 0);
  const PlainWidth width = first.bytes != 0 ? plainWidthOf(first.value) : notPlain;
  if (width != notPlain && endsOneBefore(first.bytes)) {
    return {Grapheme{first.bytes, Columns{width}, GraphemeKind::visible}, width, false, true};
  }
  const Grapheme grapheme = firstGrapheme(text);
  if (grapheme.bytes == 1 && lead < 0x80) return {grapheme, 1, true, false};
  const bool replaced = showsAsReplacement(text.substr(0, grapheme.bytes), grapheme);
  return {grapheme, replaced ? 1 : grapheme.width.value, false, false};
}

bool showsAsReplacement(std::string_view cluster, const Grapheme& grapheme) {
  switch (grapheme.kind) {
    case GraphemeKind::invalid:
    case GraphemeKind::c1Control:
    case GraphemeKind::ignorable:
      return true;
    default:
      break;
  }
  const CodePoint base = firstCodePoint(cluster);
  if (base.bytes == 0 || unicode_plane::shownAsReplacement(base.value)) return true;
  return base.bytes != cluster.size() && mayDrawWider(cluster);
}

void appendCellText(std::string_view cluster, const Grapheme& grapheme, std::string& out) {
  if (showsAsReplacement(cluster, grapheme)) {
    out += replacementCharacter;
    return;
  }
  if (leansOnPrevious(cluster)) out += ' ';
  const CodePoint base = firstCodePoint(cluster);
  const bool emoji = isEmojiBase(base.value);
  out += cluster.substr(0, base.bytes);
  for (std::string_view rest = cluster.substr(base.bytes); !rest.empty();) {
    const CodePoint next = firstCodePoint(rest);
    const std::size_t bytes = next.bytes == 0 ? 1 : next.bytes;  // firstGrapheme cut whole ones
    const bool dropped = categoryOf(next.value) == UTF8PROC_CATEGORY_CF &&
                         !(emoji && staysInEmoji(next.value));
    if (!dropped) out += rest.substr(0, bytes);
    rest.remove_prefix(bytes);
  }
}
