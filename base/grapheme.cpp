#include "base/grapheme.h"

#include <unicode/uchar.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "base/utf8_weight.h"
#include "base/unicode_plane.h"

namespace {
constexpr unsigned char space = 32;
constexpr char32_t variationSelector16 = 0xFE0F;  // asks for the emoji presentation

unsigned char byteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}


const utf8proc_property_t& propertyOf(char32_t c) {
  return *utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
}

bool isRegionalIndicator(const utf8proc_property_t& p) {
  return p.boundclass == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR;
}

/// Whether `c` followed by U+FE0F is an emoji presentation sequence: a pictograph, or the
/// base of a keycap.
bool takesEmojiPresentation(char32_t c, const utf8proc_property_t& p) {
  const bool keycapBase = (c >= '0' && c <= '9') || c == '#' || c == '*';
  return keycapBase || p.boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC ||
         p.boundclass == UTF8PROC_BOUNDCLASS_E_ZWG;
}

constexpr char32_t zeroWidthJoiner = 0x200D;

bool hasProperty(char32_t c, UProperty property) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0;
}

/// What the code points of one cluster add up to, gathered one by one after its base.
struct ClusterTally {
  bool allIgnorable;
  bool restIgnorable = true;
  int regionalIndicators;
  bool presentation = false;
  bool modifier = false;  ///< an emoji modifier right after the base
  bool joined = false;    ///< a pictograph after a zero-width joiner

  void add(char32_t c, char32_t previous, bool second) {
    const utf8proc_property_t& p = propertyOf(c);
    allIgnorable = allIgnorable && p.ignorable;
    restIgnorable = restIgnorable && p.ignorable;
    if (isRegionalIndicator(p)) ++regionalIndicators;
    if (second && c == variationSelector16) presentation = true;
    if (second && hasProperty(c, UCHAR_EMOJI_MODIFIER)) modifier = true;
    if (previous == zeroWidthJoiner && hasProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC)) joined = true;
  }

  /// Whether the cluster on `base` is an emoji sequence, shown in emoji presentation (two
  /// columns) whatever the width of its base: a presentation sequence (U+FE0F), a modifier
  /// sequence (a skin tone), or pictographs joined by zero-width joiners.
  bool emojiSequence(char32_t base, const utf8proc_property_t& baseProperty) const {
    if (presentation && takesEmojiPresentation(base, baseProperty)) return true;
    if (modifier && hasProperty(base, UCHAR_EMOJI_MODIFIER_BASE)) return true;
    return joined && hasProperty(base, UCHAR_EXTENDED_PICTOGRAPHIC);
  }
};
}  // namespace

CodePoint firstCodePoint(std::string_view text) {
  utf8proc_int32_t value = 0;
  const auto length = std::min<std::size_t>(text.size(), 4);
  const utf8proc_ssize_t used =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                       static_cast<utf8proc_ssize_t>(length), &value);
  if (used <= 0) return {0, 0};
  return {static_cast<char32_t>(value), static_cast<std::size_t>(used)};
}

Grapheme firstGrapheme(std::string_view text) {
  GraphemeCursor cursor(text);
  return cursor.next();
}

Grapheme clusterByRules(std::string_view text) {
  // Every C0 control is a cluster of its own whatever follows it, CR before LF too.
  const unsigned char lead = byteAt(text, 0);
  if (lead < space) return asciiUnit(lead);
  const CodePoint base = firstCodePoint(text);
  if (base.bytes == 0) return {1, Columns{1}, GraphemeKind::invalid};
  if (base.value >= 0x80 && base.value <= 0x9F) {
    return {base.bytes, Columns{1}, GraphemeKind::c1Control};
  }
  const utf8proc_property_t& baseProperty = propertyOf(base.value);
  ClusterTally tally{static_cast<bool>(baseProperty.ignorable), true,
                     isRegionalIndicator(baseProperty) ? 1 : 0};
  utf8proc_int32_t state = 0;
  char32_t previous = base.value;
  std::size_t end = base.bytes;
  while (end < text.size()) {
    const CodePoint next = firstCodePoint(text.substr(end));
    if (next.bytes == 0) break;
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                         static_cast<utf8proc_int32_t>(next.value), &state)) {
      break;
    }
    tally.add(next.value, previous, end == base.bytes);
    previous = next.value;
    end += next.bytes;
  }
  if (tally.allIgnorable) return {end, Columns{0}, GraphemeKind::ignorable};
  const bool wide = utf8proc_charwidth(static_cast<utf8proc_int32_t>(base.value)) == 2 ||
                    tally.emojiSequence(base.value, baseProperty) ||
                    tally.regionalIndicators >= 2;
  const Columns width{wide ? 2 : 1};
  const bool isSpace = baseProperty.category == UTF8PROC_CATEGORY_ZS && tally.restIgnorable;
  return {end, width, isSpace ? GraphemeKind::space : GraphemeKind::visible};
}

Grapheme GraphemeCursor::fullStep() {
  const Grapheme cluster = clusterByRules(text_.substr(at_));
  at_ += cluster.bytes;
  aheadBytes_ = 0;
  return cluster;
}

Columns widthOf(std::string_view text) {
  Columns total{0};
  while (!text.empty()) {
    const Grapheme g = firstGrapheme(text);
    total += g.width;
    text.remove_prefix(g.bytes);
  }
  return total;
}

bool leansOnPrevious(std::string_view cluster) {
  if (cluster.empty() || byteAt(cluster, 0) < 0x80) return false;
  const CodePoint first = firstCodePoint(cluster);
  if (first.bytes == 0) return false;
  // A plain character of the first plane has no break class at all: the table tells.
  if (first.value < 0x10000 && (unicode_plane::entries[first.value] & unicode_plane::plainBit) != 0) {
    return false;
  }
  switch (propertyOf(first.value).boundclass) {
    case UTF8PROC_BOUNDCLASS_EXTEND:
    case UTF8PROC_BOUNDCLASS_ZWJ:
    case UTF8PROC_BOUNDCLASS_SPACINGMARK:
    case UTF8PROC_BOUNDCLASS_E_MODIFIER:
      return true;
    default:
      return false;
  }
}

namespace {
/// What a byte of UTF-8 begins, for widthBound: its columns at most, the continuation bytes
/// it takes, and the range its first continuation byte must lie in.
struct LeadByte {
  std::uint8_t columns;
  std::uint8_t continuations;
  std::uint8_t low;
  std::uint8_t high;
};

constexpr std::array<LeadByte, 256> leadBytes = [] {
  std::array<LeadByte, 256> table{};
  for (int b = 0; b < 256; ++b) {
    LeadByte lead{1, 0, 0x80, 0xBF};  // ASCII, and bytes that begin nothing: one column
    if (b >= 0xC2 && b <= 0xDF) lead = {1, 1, 0x80, 0xBF};
    if (b >= 0xE0 && b <= 0xEF) lead = {2, 2, 0x80, 0xBF};
    if (b == 0xE0) lead.low = 0xA0;   // no overlong form
    if (b == 0xED) lead.high = 0x9F;  // no surrogate
    if (b >= 0xF0 && b <= 0xF4) lead = {3, 3, 0x80, 0xBF};
    if (b == 0xF0) lead.low = 0x90;
    if (b == 0xF4) lead.high = 0x8F;  // nothing past U+10FFFF
    table[static_cast<std::size_t>(b)] = lead;
  }
  return table;
}();
}  // namespace

Columns widthBound(std::string_view text) {
  // Text of whole characters, as nearly all is, weighs many bytes at a time what the loop
  // below comes to.
  const byte_scan::Utf8Weight weight =
      byte_scan::utf8Weight(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  if (weight.whole) return Columns{static_cast<int>(weight.columns)};
  // Character by character: a lead byte, then as many of the continuation bytes it takes as
  // follow it (the first within the lead's range); a byte that no lead takes counts 1.
  int columns = 0;
  const std::size_t size = text.size();
  std::size_t at = 0;
  while (at < size) {
    const auto b = byteAt(text, at++);
    if (b < 0x80) {
      ++columns;
      continue;
    }
    const LeadByte& lead = leadBytes[b];
    columns += lead.columns;
    if (lead.continuations == 0) continue;
    if (at == size || byteAt(text, at) < lead.low || byteAt(text, at) > lead.high) continue;
    ++at;
    for (int k = 1; k < lead.continuations && at < size && (byteAt(text, at) & 0xC0) == 0x80;
         ++k) {
      ++at;
    }
  }
  return Columns{columns};
}

bool isAscii(std::string_view text) {
  // Word by word, stopping at the first word with a high bit: text that is not ASCII mostly
  // shows it early.
  constexpr std::uint64_t highBits = 0x8080808080808080;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, 8);
    if ((word & highBits) != 0) return false;
  }
  for (; at < text.size(); ++at) {
    if (byteAt(text, at) >= 0x80) return false;
  }
  return true;
}

bool cutsAsBytes(std::string_view text, std::size_t at) {
  if (at >= text.size()) return isAscii(text);
  if (at == 0) return true;
  if (!isAscii(text.substr(0, at))) return false;
  // The last ASCII byte before the cut is a cluster alone unless what follows leans on it:
  // never another ASCII byte but the line feed after a carriage return, nor a plain
  // character; anything else the cluster rules tell.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char next = bytes[at];
  if (next < 0x80) return next != '\n' || bytes[at - 1] != '\r';
  std::uint8_t info = 0;
  if (GraphemeCursor::plainSequence(bytes + at, bytes + text.size(), info) != 0) return true;
  return firstGrapheme(text.substr(at - 1)).bytes == 1;
}

Grapheme firstUnitBeyondAscii(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::utf8) return firstGrapheme(text);
  return asciiUnit(std::min<unsigned char>(byteAt(text, 0), 0x7F));
}
