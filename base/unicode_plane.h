#pragma once
// What the Unicode tables say of each code point below U+10000, in the one byte the cluster
// rules, the line breaks and the screen look up for most characters of most scripts. The
// libraries' own tables (some 330 KB, read a page at a time and scattered) would be read through
// in full to fill such a table at run time; this one is filled from the same libraries when the
// program is built, so that a run reads only the entries of the characters its text holds.

#include <array>
#include <cstdint>

namespace unicode_plane {
/// Bits 0-1: the columns the code point takes, 1 or 2.
inline constexpr std::uint8_t widthBits = 3;
/// A space separator (U+0020, U+00A0, U+3000, ...).
inline constexpr std::uint8_t spaceBit = 4;
/// Plain to the cluster rules: of no cluster-break class, not default-ignorable, no surrogate;
/// a cluster ends on each side of it unless the other side says otherwise.
inline constexpr std::uint8_t plainBit = 8;
/// Plain and shown in a screen cell as it is: above ASCII, assigned, not private, no format
/// character, control or separator of lines or paragraphs.
inline constexpr std::uint8_t cellPlainBit = 16;
/// Of the line break class of ideographs (ID: most Han characters, kana, fullwidth signs):
/// the line breaking rules allow a break between two such characters whatever stands around
/// them.
inline constexpr std::uint8_t ideographicBit = 32;
/// Of a break class that never begins a line (CL, CP, EX, IS, NS, CJ: closing brackets and
/// punctuation, full stops, exclamation and question marks, small kana): the line breaking
/// rules forbid a break before such a character after anything but a space, a control or a
/// zero-width character, and allow one between it and an ideograph after it.
inline constexpr std::uint8_t closingBit = 64;

/// Whether a screen cell shows U+FFFD for a cluster whose first character is `c`: a format
/// character, a control, a surrogate, a separator of lines or paragraphs.
bool shownAsReplacement(char32_t c);

/// The entry of `c` (below U+10000) as the library linked now works it out.
std::uint8_t entryFromLibrary(char32_t c);

/// The entries of every code point below U+10000, as the library said when the program was
/// built.
extern const std::array<std::uint8_t, 0x10000> entries;

/// The lead bytes of two-byte characters (bit n for 0xC0 + n) all of whose characters are
/// plain and one column wide, as the library said when the program was built.
extern const std::uint32_t narrowLeads;

/// narrowLeads as the library linked now works it out.
std::uint32_t narrowLeadsFromLibrary();

/// The entry of wideLeads for a lead under which no second byte begins other characters.
inline constexpr std::uint8_t noneExcepted = 0xC0;  // no continuation byte is 0xC0

/// The lead bytes of three-byte characters (entry n for 0xE0 + n) that begin plain characters
/// two columns wide, as the library said when the program was built: 0 for a lead under which
/// more than one second byte begins others; the one second byte that does (its 64 characters
/// are not all such); or noneExcepted where none does.
extern const std::array<std::uint8_t, 16> wideLeads;

/// wideLeads as the library linked now works it out.
std::array<std::uint8_t, 16> wideLeadsFromLibrary();
}  // namespace unicode_plane
