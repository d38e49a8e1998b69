#include "console/screen.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "failure/run_error.h"

namespace {

constexpr int pendingWrap = Screen::columns + 1;
constexpr int statusRow = Screen::rows;
constexpr int tabWidth = 8;

// Number format: sign place ("-" or a space), the digits, one trailing space.
std::string numberFormat(std::int16_t value) {
  const int wide = value;
  std::string text(1, wide < 0 ? '-' : ' ');
  text += std::to_string(std::abs(wide));
  text += ' ';
  return text;
}

}  // namespace

Screen::Screen() {
  clearScreen();
}

const std::array<Screen::Effect, 32>& Screen::controlEffects() {
  static const std::array<Effect, 32> table = [] {
    std::array<Effect, 32> effects{};
    effects[7] = &Screen::ringBell;
    effects[9] = &Screen::tab;
    effects[10] = &Screen::endLine;
    effects[11] = &Screen::home;
    effects[12] = &Screen::clearArea;
    effects[13] = &Screen::endLine;
    effects[28] = &Screen::cursorRight;
    effects[29] = &Screen::cursorLeft;
    effects[30] = &Screen::cursorUp;
    effects[31] = &Screen::cursorDown;
    return effects;
  }();
  return table;
}

Screen::Effect Screen::effectOf(std::uint8_t code) {
  return code < controlEffects().size() ? controlEffects()[code] : nullptr;
}

void Screen::putCharacter(std::uint8_t code) {
  if (Effect effect = effectOf(code)) {
    (this->*effect)();
    return;
  }
  putPrintable(code);
}

void Screen::putText(std::string_view text) {
  while (!text.empty()) {
    auto printable = std::find_if(text.begin(), text.end(), [](char c) {
      return effectOf(static_cast<std::uint8_t>(c)) != nullptr;
    });
    const auto runLength = static_cast<std::size_t>(printable - text.begin());
    putGlyphs(text.substr(0, runLength));
    if (runLength == text.size()) return;
    putCharacter(static_cast<std::uint8_t>(text[runLength]));
    text.remove_prefix(runLength + 1);
  }
}

void Screen::writeText(std::string_view text) {
  const std::size_t used = static_cast<std::size_t>(column_ - 1);
  if (column_ > 1 && used + text.size() > columns) endLine();
  putText(text);
}

void Screen::writeNumber(std::int16_t value) {
  writeText(numberFormat(value));
}

void Screen::endLine() {
  column_ = 1;
  if (row_ == statusRow) {
    row_ = scrollRows;
    scrollArea();
  } else if (row_ == scrollRows) {
    scrollArea();
  } else {
    ++row_;
  }
}

void Screen::advanceToColumn(int n) {
  const int target = (std::max(n, 1) - 1) % columns + 1;
  if (target < column_) endLine();
  while (column_ < target) putPrintable(' ');
}

void Screen::clearScreen() {
  top_ = 0;
  for (auto& row : area_) fillRow(row.data());
  fillRow(status_.data());
  row_ = 1;
  column_ = 1;
}

void Screen::setColour(Colour colour) {
  if (colour.value < 0 || colour.value > 31) raiseError(errors::illegalFunctionCall);
  colour_ = colour.value;
}

void Screen::moveCursor(Row row, Column column) {
  if (row.value < 1 || row.value > rows) raiseError(errors::illegalFunctionCall);
  if (column.value < 1 || column.value > columns) raiseError(errors::illegalFunctionCall);
  row_ = row.value;
  column_ = column.value;
}

void Screen::adoptCursor(CellPosition position) {
  row_ = std::clamp(position.row.value, 1, rows);
  column_ = std::clamp(position.column.value, 1, columns);
  if (row_ == statusRow) endLine();
}

CellPosition Screen::visibleCursor() const {
  return CellPosition{Row(row_), Column(std::min(column_, columns))};
}

const Cell& Screen::cell(Row row, Column column) const {
  return rowCells(row.value)[column.value - 1];
}

std::string_view Screen::rowCodes(Row row, std::array<char, columns>& buffer) const {
  const Cell* cells = rowCells(row.value);
  for (int i = 0; i < columns; ++i) buffer[i] = static_cast<char>(cells[i].code);
  return std::string_view(buffer.data(), buffer.size());
}

int Screen::takeBells() {
  return std::exchange(bells_, 0);
}

// Row 24's ring slot becomes the old row 1, blanked: the whole area moves up by one row.
void Screen::scrollArea() {
  fillRow(area_[top_].data());
  top_ = (top_ + 1) % scrollRows;
  ++scrollCount_;
}

void Screen::fillRow(Cell* cells) {
  std::fill_n(cells, columns, Cell{' ', static_cast<std::uint8_t>(colour_)});
}

Cell* Screen::rowCells(int row) {
  return const_cast<Cell*>(std::as_const(*this).rowCells(row));
}

const Cell* Screen::rowCells(int row) const {
  if (row == statusRow) return status_.data();
  return area_[(top_ + row - 1) % scrollRows].data();
}

void Screen::putPrintable(std::uint8_t code) {
  if (column_ == pendingWrap) endLine();
  rowCells(row_)[column_ - 1] = Cell{code, static_cast<std::uint8_t>(colour_)};
  ++column_;
}

// Copied row piece by row piece; each row end leaves the pending wrap, and the next byte
// ends the line first.
void Screen::putGlyphs(std::string_view run) {
  const auto colour = static_cast<std::uint8_t>(colour_);
  while (!run.empty()) {
    if (column_ == pendingWrap) endLine();
    const auto room = static_cast<std::size_t>(pendingWrap - column_);
    const std::size_t count = std::min(room, run.size());
    Cell* cells = rowCells(row_) + (column_ - 1);
    for (std::size_t i = 0; i < count; ++i) {
      cells[i] = Cell{static_cast<std::uint8_t>(run[i]), colour};
    }
    column_ += static_cast<int>(count);
    run.remove_prefix(count);
  }
}

void Screen::ringBell() {
  ++bells_;
}

// At least one space; then spaces up to the next tab stop 9, 17, ..., 81.
void Screen::tab() {
  do {
    putPrintable(' ');
  } while ((column_ - 1) % tabWidth != 0);
}

void Screen::home() {
  row_ = 1;
  column_ = 1;
}

void Screen::clearArea() {
  for (auto& row : area_) fillRow(row.data());
  home();
}

void Screen::cursorRight() {
  if (column_ < columns) {
    ++column_;
  } else if (row_ < scrollRows) {
    ++row_;
    column_ = 1;
  }
}

void Screen::cursorLeft() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1 && row_ < statusRow) {
    --row_;
    column_ = columns;
  }
}

void Screen::cursorUp() {
  if (row_ > 1 && row_ < statusRow) --row_;
}

void Screen::cursorDown() {
  if (row_ < scrollRows) ++row_;
}
