/*
 * Condenses what utf8proc and ICU say of a code point into one byte, then derives from such bytes
 * two summaries keyed by UTF-8 lead bytes. Both summaries walk a lead's characters in blocks of
 * 64, one block per last continuation byte, and judge each by the plain and width bits of
 * entryFromLibrary, so they agree with the single entries.
 */
#include <unicode/uchar.h>
#include <utf8proc.h>

#include "base/unicode_plane.h"

namespace unicode_plane {
bool shownAsReplacement(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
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

std::uint8_t entryFromLibrary(char32_t c) {
  const auto code = static_cast<utf8proc_int32_t>(c);
  const utf8proc_property_t& p = *utf8proc_get_property(code);
  const auto category = static_cast<utf8proc_category_t>(p.category);
  const bool plain =
      p.boundclass == UTF8PROC_BOUNDCLASS_OTHER && !p.ignorable && !(c >= 0xD800 && c <= 0xDFFF);
  // Unassigned and private characters may still be plain to the cluster rules; they only lose
  // cellPlainBit.
  const bool assignedPublic = category != UTF8PROC_CATEGORY_CN && category != UTF8PROC_CATEGORY_CO;
  const bool cellPlain = plain && c >= 0x80 && assignedPublic && !shownAsReplacement(c);
  // Any width but 2, zero included, becomes 1, so the low two bits never spill into the flags.
  // U+4E00 gives 2 + 8 + 16 + 32 = 58.
  const int width = utf8proc_charwidth(code) == 2 ? 2 : 1;
  const auto breakClass = static_cast<ULineBreak>(
      u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK));
  const bool ideographic = breakClass == U_LB_IDEOGRAPHIC;
  const bool closing = breakClass == U_LB_CLOSE_PUNCTUATION ||
                       breakClass == U_LB_CLOSE_PARENTHESIS || breakClass == U_LB_EXCLAMATION ||
                       breakClass == U_LB_INFIX_NUMERIC || breakClass == U_LB_NONSTARTER ||
                       breakClass == U_LB_CONDITIONAL_JAPANESE_STARTER;
  return static_cast<std::uint8_t>(width | (category == UTF8PROC_CATEGORY_ZS ? spaceBit : 0) |
                                   (plain ? plainBit : 0) | (cellPlain ? cellPlainBit : 0) |
                                   (ideographic ? ideographicBit : 0) |
                                   (closing ? closingBit : 0));
}

std::uint32_t narrowLeadsFromLibrary() {
  std::uint32_t leads = 0;
  for (unsigned lead = 0xC2; lead <= 0xDF; ++lead) {  // 0xC0 and 0xC1 begin no character
    // Lead 0xC3 gives 3 << 6, the block U+00C0 to U+00FF, and answers for bit 3.
    const char32_t first = (lead & 0x1F) << 6;
    bool narrow = true;
    for (char32_t c = first; c < first + 64; ++c) {
      const std::uint8_t entry = entryFromLibrary(c);
      narrow = narrow && (entry & plainBit) != 0 && (entry & widthBits) == 1;
    }
    if (narrow) leads |= std::uint32_t{1} << (lead - 0xC0);
  }
  return leads;
}

std::array<std::uint8_t, 16> wideLeadsFromLibrary() {
  std::array<std::uint8_t, 16> leads{};
  for (unsigned n = 0; n < 16; ++n) {
    int others = 0;  // second bytes under which some character is not plain and wide
    unsigned excepted = noneExcepted;
    for (unsigned second = 0x80; second <= 0xBF; ++second) {
      // Under 0xE0 the low second bytes would spell code points below U+0800, under 0xED
      // the high ones surrogates: neither is plain and wide, so neither lead is taken.
      const char32_t first = (n << 12) | ((second & 0x3F) << 6);
      // Lead 0xE4 (n = 4) with second byte 0xB8 gives the block from U+4E00.
      bool wide = true;
      for (char32_t c = first; c < first + 64; ++c) {
        const std::uint8_t entry = entryFromLibrary(c);
        wide = wide && (entry & plainBit) != 0 && (entry & widthBits) == 2;
      }
      if (!wide) {
        ++others;
        excepted = second;
      }
    }
    // With two or more exceptions `excepted` holds just the last, so the entry keeps its initial
    // 0, which no second byte equals.
    if (others <= 1) leads[n] = static_cast<std::uint8_t>(excepted);
  }
  return leads;
}
}  // namespace unicode_plane
