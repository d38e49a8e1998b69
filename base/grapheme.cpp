#include "base/grapheme.h"

#include <utf8proc.h>

#include <algorithm>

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
  const utf8proc_ssize_t used = utf8proc_iterate(
      reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(length),
      &value);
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
