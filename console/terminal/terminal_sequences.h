#pragma once
// The control sequences that set the terminal's modes, shared by the owner of the terminal
// (the take-over, the restore) and the renderer (its scroll region, colours for plain text),
// so that each is written out once.

#include <array>
#include <cstddef>
#include <string_view>

namespace sequences {

inline constexpr std::string_view sgrReset = "\x1b[0m";           ///< SGR: default colours
inline constexpr std::string_view wholeWindowScrolls = "\x1b[r";  ///< DECSTBM: no region
/// DECSTBM: rows 1 to 24 scroll, row 25 stays (this moves the cursor home).
inline constexpr std::string_view programScrollRegion = "\x1b[1;24r";
/// DECSC: save the cursor.
inline constexpr std::string_view saveCursor = "\x1b\x37";
/// DECRC: the cursor back where it was saved.
inline constexpr std::string_view restoreCursor = "\x1b\x38";
/// DECTCEM: show the cursor.
inline constexpr std::string_view showCursor = "\x1b[?25h";
/// DECSCUSR: the terminal's default cursor shape.
inline constexpr std::string_view defaultCursorShape = "\x1b[0 q";
/// DECSET 1049: the cursor saved, the alternate screen shown and cleared.
inline constexpr std::string_view alternateScreenEnter = "\x1b[?1049h";
/// DECRST 1049: the normal screen, the cursor restored.
inline constexpr std::string_view alternateScreenLeave = "\x1b[?1049l";

/// `parts` one after another, as one array of characters made when the program is built.
template <std::size_t Size, std::size_t Count>
consteval std::array<char, Size> joined(const std::array<std::string_view, Count>& parts) {
  std::array<char, Size> out{};
  std::size_t at = 0;
  for (const std::string_view part : parts) {
    for (const char c : part) out[at++] = c;
  }
  return out;
}

/// The whole length of `parts`.
template <std::size_t Count>
consteval std::size_t lengthOf(const std::array<std::string_view, Count>& parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  return size;
}

/// What every end and every stop sends: SGR reset, the scroll region back to the whole
/// window (the cursor kept where it is, as the region moves it home), the cursor shown with
/// the terminal's own shape.
inline constexpr std::array<std::string_view, 6> restoreParts{
    sgrReset, saveCursor, wholeWindowScrolls, restoreCursor, showCursor, defaultCursorShape};
/// The same on the alternate screen, left first, so that what follows is seen on the
/// shell's own screen.
inline constexpr std::array<std::string_view, 7> alternateRestoreParts{
    alternateScreenLeave, sgrReset,   saveCursor,        wholeWindowScrolls,
    restoreCursor,        showCursor, defaultCursorShape};
inline constexpr auto restoreBytes = joined<lengthOf(restoreParts)>(restoreParts);
inline constexpr auto alternateRestoreBytes =
    joined<lengthOf(alternateRestoreParts)>(alternateRestoreParts);

}  // namespace sequences

/// What every end and every stop sends to the terminal (sequences::restoreParts).
inline constexpr std::string_view terminalRestoreSequence(sequences::restoreBytes.data(),
                                                          sequences::restoreBytes.size());
/// The restore sequence for a run on the alternate screen (sequences::alternateRestoreParts).
inline constexpr std::string_view alternateRestoreSequence(sequences::alternateRestoreBytes.data(),
                                                           sequences::alternateRestoreBytes.size());
/// What the take-over and a continue send to draw on the alternate screen.
inline constexpr std::string_view alternateScreenEnter = sequences::alternateScreenEnter;
