#pragma once
// Test helpers: rows of a Screen as strings, so that screens compare as text.

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "console/screen.h"

/// Row `row` of `screen` with its trailing spaces removed.
inline std::string rowText(const Screen& screen, int row) {
  std::array<char, Screen::columns> buffer{};
  std::string text(screen.rowCodes(Row(row), buffer));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

/// Rows `first` to `last` of `screen`, each without its trailing spaces.
inline std::vector<std::string> rowsText(const Screen& screen, int first, int last) {
  std::vector<std::string> rows;
  for (int row = first; row <= last; ++row) rows.push_back(rowText(screen, row));
  return rows;
}

/// A row as it shows: `column` - 1 spaces, then `text`.
inline std::string at(int column, const std::string& text) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + text;
}

/// Row `row` of `screen` as it shows, in UTF-8 without its trailing spaces: each glyph's
/// picture, each cluster's text once. Fails the test where a wide cluster lacks a half.
inline std::string shownRowText(const Screen& screen, int row) {
  std::string text;
  for (int c = 1; c <= Screen::columns; ++c) {
    const CellPart part = screen.part(Row(row), Column(c));
    const bool leftBefore = c > 1 && screen.part(Row(row), Column(c - 1)) == CellPart::wideLeft;
    if (leftBefore != (part == CellPart::wideRight)) {
      ADD_FAILURE() << "row " << row << ", column " << c << ": a wide cluster lacks a half";
    }
    if (part == CellPart::glyph) {
      text += cp437ToUtf8(screen.cell(Row(row), Column(c)).code);
    } else {
      text += screen.clusterText(Row(row), Column(c));
    }
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
