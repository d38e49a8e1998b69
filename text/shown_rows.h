#pragma once
// The screen rows a prepared line of plain rows shows, as text, for a display that keeps the
// rows that leave the screen (a transcript) while the pass skips building them.

#include <string>

#include "text/prepared_line.h"

/// Appends the rows that showing `line` writes from column 1 of row 24 (its reports, then
/// its echo, by the screen's item rule and wrap at 80 columns), each row's codes without its
/// trailing blanks, followed by '\n': line.rows rows. Only for a line whose rows are plain
/// (line.rows > 0).
void appendShownRows(const PreparedLine& line, const PreparedBatch& batch, std::string& rows);
