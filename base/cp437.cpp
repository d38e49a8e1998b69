#include "base/cp437.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {
/// The Unicode character of each glyph of code page 437, codes 0 to 255.
constexpr std::array<char32_t, 256> glyphs = {
    // 0x00: the blank, the faces, the card suits and the other pictures of the control codes
    U' ',
    U'☺',
    U'☻',
    U'♥',
    U'♦',
    U'♣',
    U'♠',
    U'•',
    U'◘',
    U'○',
    U'◙',
    U'♂',
    U'♀',
    U'♪',
    U'♫',
    U'☼',
    U'►',
    U'◄',
    U'↕',
    U'‼',
    U'¶',
    U'§',
    U'▬',
    U'↨',
    U'↑',
    U'↓',
    U'→',
    U'←',
    U'∟',
    U'↔',
    U'▲',
    U'▼',
    // 0x20 to 0x7E: ASCII
    U' ',
    U'!',
    U'"',
    U'#',
    U'$',
    U'%',
    U'&',
    U'\'',
    U'(',
    U')',
    U'*',
    U'+',
    U',',
    U'-',
    U'.',
    U'/',
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    U'@',
    U'A',
    U'B',
    U'C',
    U'D',
    U'E',
    U'F',
    U'G',
    U'H',
    U'I',
    U'J',
    U'K',
    U'L',
    U'M',
    U'N',
    U'O',
    U'P',
    U'Q',
    U'R',
    U'S',
    U'T',
    U'U',
    U'V',
    U'W',
    U'X',
    U'Y',
    U'Z',
    U'[',
    U'\\',
    U']',
    U'^',
    U'_',
    U'`',
    U'a',
    U'b',
    U'c',
    U'd',
    U'e',
    U'f',
    U'g',
    U'h',
    U'i',
    U'j',
    U'k',
    U'l',
    U'm',
    U'n',
    U'o',
    U'p',
    U'q',
    U'r',
    U's',
    U't',
    U'u',
    U'v',
    U'w',
    U'x',
    U'y',
    U'z',
    U'{',
    U'|',
    U'}',
    U'~',
    U'⌂',
    // 0x80: accented letters and currency
    U'Ç',
    U'ü',
    U'é',
    U'â',
    U'ä',
    U'à',
    U'å',
    U'ç',
    U'ê',
    U'ë',
    U'è',
    U'ï',
    U'î',
    U'ì',
    U'Ä',
    U'Å',
    U'É',
    U'æ',
    U'Æ',
    U'ô',
    U'ö',
    U'ò',
    U'û',
    U'ù',
    U'ÿ',
    U'Ö',
    U'Ü',
    U'¢',
    U'£',
    U'¥',
    U'₧',
    U'ƒ',
    U'á',
    U'í',
    U'ó',
    U'ú',
    U'ñ',
    U'Ñ',
    U'ª',
    U'º',
    U'¿',
    U'⌐',
    U'¬',
    U'½',
    U'¼',
    U'¡',
    U'«',
    U'»',
    // 0xB0: shades, box drawing and blocks
    U'░',
    U'▒',
    U'▓',
    U'│',
    U'┤',
    U'╡',
    U'╢',
    U'╖',
    U'╕',
    U'╣',
    U'║',
    U'╗',
    U'╝',
    U'╜',
    U'╛',
    U'┐',
    U'└',
    U'┴',
    U'┬',
    U'├',
    U'─',
    U'┼',
    U'╞',
    U'╟',
    U'╚',
    U'╔',
    U'╩',
    U'╦',
    U'╠',
    U'═',
    U'╬',
    U'╧',
    U'╨',
    U'╤',
    U'╥',
    U'╙',
    U'╘',
    U'╒',
    U'╓',
    U'╫',
    U'╪',
    U'┘',
    U'┌',
    U'█',
    U'▄',
    U'▌',
    U'▐',
    U'▀',
    // 0xE0: Greek letters and mathematics
    U'α',
    U'ß',
    U'Γ',
    U'π',
    U'Σ',
    U'σ',
    U'µ',
    U'τ',
    U'Φ',
    U'Θ',
    U'Ω',
    U'δ',
    U'∞',
    U'φ',
    U'ε',
    U'∩',
    U'≡',
    U'±',
    U'≥',
    U'≤',
    U'⌠',
    U'⌡',
    U'÷',
    U'≈',
    U'°',
    U'∙',
    U'·',
    U'√',
    U'ⁿ',
    U'²',
    U'■',
    U'\u00A0',
};

/// ASCII look-alikes of the same glyphs, 16 to a line.
constexpr std::string_view asciiGlyphs =
    " ooo****#o#mfdd*><|!PS-|^v><L-^v"
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>"
    "###|++++++|+++++++++-++++++++=+++++++++++++#####"
    "aBGpSsutFTOd8fen=+><()/~o..vn2# ";
static_assert(asciiGlyphs.size() == 256);

/// Other spellings of a glyph that people type for it.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 6> aliases = {{
    {U'\u03B2', 0xE1},  // GREEK SMALL LETTER BETA for the sharp s
    {U'\u03BC', 0xE6},  // GREEK SMALL LETTER MU for the micro sign
    {U'\u2126', 0xEA},  // OHM SIGN
    {U'\u03D5', 0xED},  // GREEK PHI SYMBOL
    {U'\u2208', 0xEE},  // ELEMENT OF
    {U'\u2205', 0xED},  // EMPTY SET
}};

struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
};

constexpr Utf8Glyph encode(char32_t c) {
  Utf8Glyph g;
  auto put = [&g](unsigned v) { g.bytes[g.length++] = static_cast<char>(v); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return g;
}

constexpr std::array<Utf8Glyph, 256> encodeAll() {
  std::array<Utf8Glyph, 256> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = encode(glyphs[i]);
  return all;
}

constexpr std::array<Utf8Glyph, 256> utf8Glyphs = encodeAll();

using Reverse = std::vector<std::pair<char32_t, std::uint8_t>>;

/// Unicode to code, sorted by Unicode, for the codes 32 to 255 and the aliases.
const Reverse& reverseTable() {
  static const Reverse table = [] {
    Reverse r(aliases.begin(), aliases.end());
    for (int code = 32; code < 256; ++code) r.emplace_back(glyphs[code], code);
    std::sort(r.begin(), r.end());
    return r;
  }();
  return table;
}
}  // namespace

std::string_view cp437ToUtf8(std::uint8_t code) {
  const Utf8Glyph& g = utf8Glyphs[code];
  return std::string_view(g.bytes.data(), g.length);
}

char cp437ToAscii(std::uint8_t code) {
  return asciiGlyphs[code];
}

std::optional<std::uint8_t> cp437FromUnicode(char32_t character) {
  const Reverse& table = reverseTable();
  const auto it = std::lower_bound(table.begin(), table.end(), character,
                                   [](const auto& entry, char32_t c) { return entry.first < c; });
  if (it == table.end() || it->first != character) return std::nullopt;
  return it->second;
}
