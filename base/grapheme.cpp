#include "base/grapheme.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "base/unicode_plane.h"

namespace {
constexpr unsigned char space = 32;
constexpr char32_t variationSelector16 = 0xFE0F;  // asks for the emoji presentation

unsigned char byteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

/// One ASCII byte that is a cluster of its own.
Grapheme asciiGrapheme(unsigned char byte) {
  if (byte < space) return {1, Columns{1}, GraphemeKind::control};
  if (byte == space) return {1, Columns{1}, GraphemeKind::space};
  return {1, Columns{1}, GraphemeKind::visible};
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

/// A code point of the Basic Multilingual Plane as the clusters see it, from the table built
/// with the program (unicode_plane.h): bits 0-1 its width, bit 2 a space separator, bit 3
/// "plain" (of no cluster-break class: a cluster ends on each side of it unless the other side
/// says so).
class PlaneInfo {
 public:
  static constexpr std::uint8_t widthBits = unicode_plane::widthBits;
  static constexpr std::uint8_t spaceBit = unicode_plane::spaceBit;
  static constexpr std::uint8_t plainBit = unicode_plane::plainBit;

  std::uint8_t operator[](char32_t c) const { return unicode_plane::entries[c]; }
  const std::uint8_t* data() const { return unicode_plane::entries.data(); }
};

const PlaneInfo& planeInfo() {
  static constexpr PlaneInfo info;
  return info;
}

/// The code point of the well-formed 2- or 3-byte sequence at `at` of `text`; length 0 for
/// anything else (ASCII, 4 bytes, not well-formed, cut).
CodePoint planeCodePointAt(std::string_view text, std::size_t at) {
  const std::size_t left = text.size() - at;
  const unsigned lead = byteAt(text, at);
  const auto next = [&](std::size_t i) { return static_cast<unsigned>(byteAt(text, at + i)); };
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (left < 2 || (next(1) & 0xC0) != 0x80) return {0, 0};
    return {static_cast<char32_t>(((lead & 0x1F) << 6) | (next(1) & 0x3F)), 2};
  }
  if (lead < 0xE0 || lead > 0xEF || left < 3) return {0, 0};
  if ((next(1) & 0xC0) != 0x80 || (next(2) & 0xC0) != 0x80) return {0, 0};
  const auto c =
      static_cast<char32_t>(((lead & 0x0F) << 12) | ((next(1) & 0x3F) << 6) | (next(2) & 0x3F));
  if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, 3};
}

/// The cluster at the front of `text` when it is one plain code point of 2 or 3 bytes followed
/// by the end, an ASCII byte or another plain one: most letters of most scripts. Length 0
/// otherwise, for the full rules to decide.
Grapheme plainGrapheme(std::string_view text) {
  const CodePoint base = planeCodePointAt(text, 0);
  if (base.bytes == 0) return {0, Columns{0}, GraphemeKind::invalid};
  const PlaneInfo& plane = planeInfo();
  const std::uint8_t info = plane[base.value];
  if ((info & PlaneInfo::plainBit) == 0) return {0, Columns{0}, GraphemeKind::invalid};
  if (base.bytes < text.size() && byteAt(text, base.bytes) >= 0x80) {
    const CodePoint after = planeCodePointAt(text, base.bytes);
    if (after.bytes == 0 || (plane[after.value] & PlaneInfo::plainBit) == 0) {
      return {0, Columns{0}, GraphemeKind::invalid};
    }
  }
  return {base.bytes, Columns{info & PlaneInfo::widthBits},
          (info & PlaneInfo::spaceBit) != 0 ? GraphemeKind::space : GraphemeKind::visible};
}

/// What the code points of one cluster add up to, gathered one by one after its base.
struct ClusterTally {
  bool allIgnorable;
  bool restIgnorable = true;
  int regionalIndicators;
  bool presentation = false;

  void add(char32_t c, bool second) {
    const utf8proc_property_t& p = propertyOf(c);
    allIgnorable = allIgnorable && p.ignorable;
    restIgnorable = restIgnorable && p.ignorable;
    if (isRegionalIndicator(p)) ++regionalIndicators;
    if (second && c == variationSelector16) presentation = true;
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
  const unsigned char lead = byteAt(text, 0);
  // An ASCII byte followed by another (or by nothing) is a cluster on its own, and so is every
  // C0 control whatever follows it: ASCII text never reaches the tables.
  if (lead < 0x80 && (lead < space || text.size() == 1 || byteAt(text, 1) < 0x80)) {
    return asciiGrapheme(lead);
  }
  // So is one followed by a plain code point: a space between two words of Greek.
  if (lead < 0x80) {
    const CodePoint after = planeCodePointAt(text, 1);
    if (after.bytes != 0 && (planeInfo()[after.value] & PlaneInfo::plainBit) != 0) {
      return asciiGrapheme(lead);
    }
  }
  if (const Grapheme plain = plainGrapheme(text); plain.bytes != 0) return plain;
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
    tally.add(next.value, end == base.bytes);
    previous = next.value;
    end += next.bytes;
  }
  if (tally.allIgnorable) return {end, Columns{0}, GraphemeKind::ignorable};
  const bool wide = utf8proc_charwidth(static_cast<utf8proc_int32_t>(base.value)) == 2 ||
                    (tally.presentation && takesEmojiPresentation(base.value, baseProperty)) ||
                    tally.regionalIndicators >= 2;
  const Columns width{wide ? 2 : 1};
  const bool isSpace = baseProperty.category == UTF8PROC_CATEGORY_ZS && tally.restIgnorable;
  return {end, width, isSpace ? GraphemeKind::space : GraphemeKind::visible};
}

GraphemeCursor::GraphemeCursor(std::string_view text) : text_(text), plane_(planeInfo().data()) {}

bool GraphemeCursor::stepPlain(std::size_t bytes, std::uint8_t info, Grapheme& cluster) {
  const std::size_t end = at_ + bytes;
  std::size_t aheadBytes = 0;
  std::uint8_t aheadInfo = 0;
  if (end < text_.size() && byteAt(text_, end) >= 0x80) {
    const CodePoint after = planeCodePointAt(text_, end);
    if (after.bytes == 0) return false;
    aheadInfo = plane_[after.value];
    if ((aheadInfo & PlaneInfo::plainBit) == 0) return false;
    aheadBytes = after.bytes;
  }
  cluster = {bytes, Columns{info & PlaneInfo::widthBits},
             (info & PlaneInfo::spaceBit) != 0 ? GraphemeKind::space : GraphemeKind::visible};
  at_ = end;
  aheadBytes_ = aheadBytes;
  aheadInfo_ = aheadInfo;
  return true;
}

Grapheme GraphemeCursor::next() {
  const unsigned char lead = byteAt(text_, at_);
  Grapheme cluster{1, Columns{1}, GraphemeKind::visible};
  if (lead < 0x80) {
    // As in firstGrapheme: alone unless a character that is not plain follows it.
    if (lead >= space && at_ + 1 < text_.size() && byteAt(text_, at_ + 1) >= 0x80) {
      const CodePoint after = planeCodePointAt(text_, at_ + 1);
      if (after.bytes == 0 || (plane_[after.value] & PlaneInfo::plainBit) == 0) {
        cluster = firstGrapheme(text_.substr(at_));
        at_ += cluster.bytes;
        aheadBytes_ = 0;
        return cluster;
      }
      aheadBytes_ = after.bytes;
      aheadInfo_ = plane_[after.value];
    } else {
      aheadBytes_ = 0;
    }
    ++at_;
    return asciiGrapheme(lead);
  }
  if (aheadBytes_ == 0) {
    const CodePoint base = planeCodePointAt(text_, at_);
    if (base.bytes != 0 && (plane_[base.value] & PlaneInfo::plainBit) != 0) {
      aheadBytes_ = base.bytes;
      aheadInfo_ = plane_[base.value];
    }
  }
  if (aheadBytes_ != 0 && stepPlain(aheadBytes_, aheadInfo_, cluster)) return cluster;
  cluster = firstGrapheme(text_.substr(at_));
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
  if (first.value < 0x10000 && (planeInfo()[first.value] & PlaneInfo::plainBit) != 0) {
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

Grapheme firstUnit(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::utf8) return firstGrapheme(text);
  return asciiGrapheme(std::min<unsigned char>(byteAt(text, 0), 0x7F));
}
