/*
 * Turns a byte stream into a picture of the screen that a test can inspect. feed walks the bytes
 * once and sends each escape sequence through control to apply, each newline to lineFeed and each
 * other character, taken whole by its UTF-8 length, to put; a bell is only counted. Cursor and
 * margins count from 1, while cells is indexed from 0. Each cell keeps the text of the SGR
 * sequence in force when it was written.
 */
#pragma once
// A small interpreter of the control sequences the renderer sends, for unit tests: an
// 80 by 25 grid of glyphs with their SGR text, a cursor, margins and a bell count. The
// end-to-end tests check the real thing through libvterm.

#include <array>
#include <string>
#include <string_view>

struct AnsiTerminal {
  static constexpr int rows = 25;
  static constexpr int columns = 80;
  struct Cell {
    std::string glyph = " ";
    std::string sgr;
  };
  std::array<std::array<Cell, columns>, rows> cells{};
  int row = 1, column = 1;
  bool pendingWrap = false;
  int top = 1, bottom = rows;
  bool cursorVisible = true;
  int cursorStyle = 0;
  int bells = 0;
  std::string sgr = "\x1b[0m";
  std::string unknown;  ///< sequences it does not know, for the test to complain about

  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const unsigned char b = bytes[i];
      if (b == 0x1b) {
        i = control(bytes, i);
      } else if (b == '\n') {
        lineFeed();
        ++i;
      } else if (b == '\a') {
        ++bells;
        ++i;
      } else {
        std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        put(std::string(bytes.substr(i, n)));
        i += n;
      }
    }
  }

  // The column stays where it is, since a line feed is no carriage return here. On row 25 below a
  // bottom margin of 24 the cursor stays put and nothing scrolls.
  void lineFeed() {
    pendingWrap = false;
    if (row != bottom) {
      row = std::min(row + 1, rows);
      return;
    }
    for (int r = top; r < bottom; ++r) cells[r - 1] = cells[r];
    cells[bottom - 1].fill(Cell{" ", sgr});
  }

  void put(std::string glyph) {
    // A glyph in column 80 leaves the cursor there and only the next glyph wraps, so filling row
    // 25 to its last cell does not scroll by itself.
    if (pendingWrap) {
      column = 1;
      lineFeed();
    }
    cells[row - 1][column - 1] = Cell{std::move(glyph), sgr};
    if (column == columns) {
      pendingWrap = true;
    } else {
      ++column;
    }
  }

  std::size_t control(std::string_view bytes, std::size_t start) {
    std::size_t i = start + 1;
    if (i >= bytes.size() || bytes[i] != '[') {
      unknown += "ESC";
      return i;
    }
    ++i;
    const std::size_t paramsAt = i;
    while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '?') || bytes[i] == ' ')) ++i;
    const std::string params(bytes.substr(paramsAt, i - paramsAt));
    const char final = bytes[i];
    const std::string whole(bytes.substr(start, i + 1 - start));
    apply(params, final, whole);
    return i + 1;
  }

  // An absent or zero parameter gives the fallback: in "12;40" index 1 skips past the semicolon
  // and reads 40, while index 2 gives the fallback.
  static int arg(const std::string& params, int index, int fallback) {
    std::size_t at = 0;
    for (int k = 0; k < index; ++k) {
      at = params.find(';', at);
      if (at == std::string::npos) return fallback;
      ++at;
    }
    const int v = std::atoi(params.c_str() + at);
    return v == 0 ? fallback : v;
  }

  void apply(const std::string& params, char final, const std::string& whole) {
    pendingWrap = false;
    if (final == 'H') {
      row = arg(params, 0, 1);
      column = arg(params, 1, 1);
    } else if (final == 'C') {
      column = std::min(column + arg(params, 0, 1), columns);
    } else if (final == 'm') {
      // The sequence replaces the last one instead of adding to it, which suits sequences that
      // begin with a reset.
      sgr = whole;
    } else if (final == 'J' && params == "2") {
      for (auto& r : cells) r.fill(Cell{" ", sgr});
    } else if (final == 'r') {
      top = arg(params, 0, 1);
      bottom = arg(params, 1, rows);
      row = column = 1;
    } else if (params == "?25" && (final == 'h' || final == 'l')) {
      cursorVisible = final == 'h';
    } else if (final == 'q' && !params.empty() && params.back() == ' ') {
      cursorStyle = std::atoi(params.c_str());
    } else {
      unknown += whole;
    }
  }
};
