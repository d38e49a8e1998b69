#include "console/cell_cluster.h"

#include <utf8proc.h>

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

/// Whether a format character joined to an emoji base stays: the joiner and the tags.
bool staysInEmoji(char32_t c) {
  return c == zeroWidthJoiner || isTag(c);
}
}  // namespace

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
  if (base.bytes == 0) return true;
  switch (categoryOf(base.value)) {
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CS:
      return true;
    default:
      return false;
  }
}

int cellColumns(std::string_view cluster, const Grapheme& grapheme) {
  return showsAsReplacement(cluster, grapheme) ? 1 : grapheme.width.value;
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
