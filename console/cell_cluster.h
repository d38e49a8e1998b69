#pragma once
// What one UTF-8 grapheme cluster shows as in the screen's cells: how many columns it takes
// there and the text the cells hold. A character that a terminal could take as an order rather
// than a picture (a C1 control, a bidirectional control, another format character), or bytes
// that are no character, never reach a cell as they are: the cell shows U+FFFD instead.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/grapheme.h"

/// The replacement character U+FFFD in UTF-8.
inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

/// One step through UTF-8 text for the screen: the cluster at its front and its columns there.
struct CellStep {
  Grapheme grapheme;  ///< the cluster as firstGrapheme cuts it
  int columns;        ///< 1 or 2 on the screen (a byte below 128: 1)
  bool ascii;         ///< one byte below 128: put through character output as code page 437
  bool plain;         ///< one character that the cells show as it is, bytes for bytes
};

/// The step at the front of `text` (not empty). The characters of most scripts, one after
/// another, are told from a table without the cluster rules; the rest by firstGrapheme.
CellStep firstCellStep(std::string_view text);

/// No fewer than the columns `text` takes on the screen, told from its bytes alone (no
/// cluster rules): a character of three or four well-formed bytes counts 2, any other
/// character and every byte that begins none 1. A cluster of several characters counts at
/// least 2, and no cluster takes more.
std::size_t columnsAtMost(std::string_view text);

/// Whether `cluster` (cut by firstGrapheme as `grapheme`) shows as U+FFFD: an invalid byte,
/// a C1 control, a cluster of default-ignorable characters only, one whose first character
/// is a format character, a control or a line or paragraph separator, or one a terminal
/// could draw wider than its cells (more than ten characters, or Hangul jamo that are not
/// one syllable), which would move the terminal's cursor past where the screen has it.
bool showsAsReplacement(std::string_view cluster, const Grapheme& grapheme);

/// Appends what the cells of `cluster` show: U+FFFD where showsAsReplacement holds; else the
/// cluster without the format characters joined inside it (a zero-width joiner and tag
/// characters stay in an emoji's cluster, whose picture they make), after a space when it
/// begins with a mark that leans on a character before it (none is in its cell).
void appendCellText(std::string_view cluster, const Grapheme& grapheme, std::string& out);
