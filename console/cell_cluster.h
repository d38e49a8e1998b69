#pragma once
// What one UTF-8 grapheme cluster shows as in the screen's cells: how many columns it takes
// there and the text the cells hold. A character that a terminal could take as an order rather
// than a picture (a C1 control, a bidirectional control, another format character), or bytes
// that are no character, never reach a cell as they are: the cell shows U+FFFD instead.

#include <string>
#include <string_view>

#include "base/grapheme.h"

/// The replacement character U+FFFD in UTF-8.
inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

/// Whether `cluster` (cut by firstGrapheme as `grapheme`) shows as U+FFFD: an invalid byte,
/// a C1 control, a cluster of default-ignorable characters only, or one whose first
/// character is a format character or a line or paragraph separator.
bool showsAsReplacement(std::string_view cluster, const Grapheme& grapheme);

/// The columns `cluster` takes on the screen: 1 when it shows as U+FFFD, else its width.
int cellColumns(std::string_view cluster, const Grapheme& grapheme);

/// Appends what the cells of `cluster` show: U+FFFD where showsAsReplacement holds; else the
/// cluster without the format characters joined inside it (a zero-width joiner and tag
/// characters stay in an emoji's cluster, whose picture they make), after a space when it
/// begins with a mark that leans on a character before it (none is in its cell).
void appendCellText(std::string_view cluster, const Grapheme& grapheme, std::string& out);
