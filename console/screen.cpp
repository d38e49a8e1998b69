#include "console/screen.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/run_error.h"
#include "base/byte_pairs.h"
#include "base/byte_find.h"
#include "console/cell_cluster.h"

namespace {

constexpr int pendingWrap = Screen::columns + 1;
constexpr int statusRow = Screen::rows;
constexpr int tabWidth = 8;

/// Room for the number format of any 16-bit value: sign place, five digits, a space.
using NumberText = std::array<char, 7>;

// Number format: sign place ("-" or a space), the digits, one trailing space.
std::string_view numberFormat(std::int16_t value, NumberText& text) {
  const int wide = value;
  text[0] = wide < 0 ? '-' : ' ';
  char* end = std::to_chars(text.data() + 1, text.data() + text.size() - 1, std::abs(wide)).ptr;
  *end++ = ' ';
  return std::string_view(text.data(), static_cast<std::size_t>(end - text.data()));
}

/// The control codes with an effect of their own (the others are written as glyphs); the
/// table of effects holds an effect for each of them.
constexpr std::array<std::uint8_t, 10> effectCodes = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
constexpr std::uint32_t effectMask = [] {
  std::uint32_t bits = 0;
  for (const std::uint8_t code : effectCodes) bits |= std::uint32_t{1} << code;
  return bits;
}();
constexpr bool hasEffect(std::uint8_t code) {
  return code < 32 && ((effectMask >> code) & 1U) != 0;
}

static_assert(sizeof(Cell) == 2 && offsetof(Cell, code) == 0 && offsetof(Cell, colour) == 1,
              "cells are laid out as code and colour byte pairs");

/// The code of a cell that holds a part of a cluster.
constexpr std::uint8_t clusterCode = '?';

/// The columns of `text` as the item rule counts them for writeUtf8Text.
std::size_t columnsOf(std::string_view text) {
  std::size_t total = 0;
  for (std::size_t at = 0; at < text.size();) {
    const CellStep step = firstCellStep(text.substr(at));
    total += static_cast<std::size_t>(step.columns);
    at += step.grapheme.bytes;
  }
  return total;
}

unsigned char* cellBytes(Cell* cells) {
  return reinterpret_cast<unsigned char*>(cells);
}

/// Fills `count` cells with the glyph codes of `codes`, all in `colour`.
void fillCells(Cell* cells, const char* codes, std::size_t count, std::uint8_t colour) {
  byte_pairs::spread(cellBytes(cells), reinterpret_cast<const unsigned char*>(codes), count,
                     colour);
}
}  // namespace

Screen::Screen() {
  clearScreen();
}

const std::array<Screen::Effect, 32>& Screen::controlEffects() {
  static constexpr std::array<Effect, 32> table = [] {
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
  return hasEffect(code) ? controlEffects()[code] : nullptr;
}

void Screen::putCharacter(std::uint8_t code) {
  if (Effect effect = effectOf(code)) {
    (this->*effect)();
    return;
  }
  putPrintable(code);
}

// Runs without a code that has an effect go to putGlyphs whole; the scan passes over eight
// bytes at a time where none is a control code.
void Screen::putText(std::string_view text) {
  putTextHere(text);
}

void Screen::putTextHere(std::string_view text) {
  // Most texts are a line's echo that fits the rest of its row with no code below 32: one
  // pass looks at the bytes and fills the cells. The pieces it fills before a piece with a
  // low code hold what the general way below writes there again.
  if (text.size() >= 16 && column_ != pendingWrap &&
      text.size() <= static_cast<std::size_t>(pendingWrap - column_) &&
      byte_pairs::spreadIfNoneBelow<32>(cellBytes(rowCells(row_) + (column_ - 1)),
                                        reinterpret_cast<const unsigned char*>(text.data()),
                                        text.size(), static_cast<std::uint8_t>(colour_))) {
    glyphsWritten(row_, column_, static_cast<int>(text.size()));
    column_ += static_cast<int>(text.size());
    return;
  }
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = at + text.size();
  while (at != end) {
    const unsigned char* effect = byte_scan::findStop<32>(at, end, hasEffect);
    putGlyphs(
        std::string_view(reinterpret_cast<const char*>(at), static_cast<std::size_t>(effect - at)));
    if (effect == end) return;
    putCharacter(*effect);
    at = effect + 1;
  }
}

void Screen::writeText(std::string_view text) {
  const std::size_t used = static_cast<std::size_t>(column_ - 1);
  if (column_ > 1 && used + text.size() > columns) endLine();
  // One glyph (the survey's progress mark) goes straight to its cell.
  if (text.size() == 1 && !hasEffect(static_cast<std::uint8_t>(text[0]))) {
    return putPrintable(static_cast<std::uint8_t>(text[0]));
  }
  if (putShortItem(text)) return;
  putTextHere(text);
}

void Screen::writeGlyphs(std::uint8_t code, std::size_t count) {
  const Cell glyph{code, static_cast<std::uint8_t>(colour_)};
  while (count > 0) {
    // An item of one glyph ends the line first only when the row is full.
    if (column_ == pendingWrap) endLine();
    const std::size_t run = std::min(count, static_cast<std::size_t>(pendingWrap - column_));
    Cell* cells = rowCells(row_) + (column_ - 1);
    std::fill(cells, cells + run, glyph);
    glyphsWritten(row_, column_, static_cast<int>(run));
    column_ += static_cast<int>(run);
    count -= run;
  }
}

// The items of a line report ("Line", a number, a tag) are short and fit their row.
bool Screen::putShortItem(std::string_view text) {
  if (text.size() >= 16 || column_ == pendingWrap ||
      text.size() > static_cast<std::size_t>(pendingWrap - column_)) {
    return false;
  }
  for (const char c : text) {
    if (static_cast<std::uint8_t>(c) < 32) return false;
  }
  fillCells(rowCells(row_) + (column_ - 1), text.data(), text.size(),
            static_cast<std::uint8_t>(colour_));
  glyphsWritten(row_, column_, static_cast<int>(text.size()));
  column_ += static_cast<int>(text.size());
  return true;
}

std::size_t Screen::rowsOf(std::string_view text) {
  const auto* from = reinterpret_cast<const unsigned char*>(text.data());
  const auto* to = from + text.size();
  if (byte_scan::findStop<32>(from, to, hasEffect) != to) return 0;
  return rowsOfGlyphs(text.size());
}

void Screen::writeUtf8Text(std::string_view text) {
  if (isAscii(text)) return writeText(text);
  // A text takes no more columns than it has bytes: most need no measuring.
  const std::size_t used = static_cast<std::size_t>(column_ - 1);
  if (column_ > 1 && used + text.size() > columns && used + columnsOf(text) > columns) {
    endLine();
  }
  // ASCII runs go through putText whole; each other cluster to its cell or cells.
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.size();) {
    const CellStep step = firstCellStep(text.substr(at));
    if (step.ascii) {
      ++at;
      continue;
    }
    putAsciiRun(text.substr(run, at - run));
    putCluster(text.substr(at, step.grapheme.bytes), step);
    at += step.grapheme.bytes;
    run = at;
  }
  putAsciiRun(text.substr(run));
}

void Screen::putAsciiRun(std::string_view run) {
  putText(run);
}

std::size_t Screen::rowsOfUtf8(std::string_view text) {
  if (isAscii(text)) return rowsOf(text);
  const auto* from = reinterpret_cast<const unsigned char*>(text.data());
  const auto* to = from + text.size();
  if (byte_scan::findStop<32>(from, to, hasEffect) != to) return 0;
  if (columnsAtMost(text) <= columns) return 1;
  RowFill fill;
  for (std::size_t at = 0; at < text.size();) {
    const CellStep step = firstCellStep(text.substr(at));
    fill.place(step.columns);
    at += step.grapheme.bytes;
  }
  return fill.rows();
}

std::string_view Screen::numberText(std::int16_t value, NumberRoom& room) {
  return numberFormat(value, room);
}

void Screen::writeNumber(std::int16_t value) {
  NumberText text;
  writeText(numberFormat(value, text));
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
  for (int slot = 0; slot < rows; ++slot) fillRow(slot);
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

CellPart Screen::part(Row row, Column column) const {
  return clusters_[slotOf(row.value)].parts[column.value - 1];
}

std::string_view Screen::clusterText(Row row, Column column) const {
  return clusters_[slotOf(row.value)].texts[column.value - 1];
}

std::string_view Screen::rowCodes(Row row, std::array<char, columns>& buffer) const {
  const Cell* cells = rowCells(row.value);
  for (int i = 0; i < columns; ++i) buffer[i] = static_cast<char>(cells[i].code);
  return std::string_view(buffer.data(), buffer.size());
}

// Row 24's ring slot becomes the old row 1, blanked: the whole area moves up by one row.
void Screen::scrollArea() {
  if (rowSink_ != nullptr) rowSink_->rowScrollingOff(*this);
  fillRow(top_);
  top_ = top_ + 1 == scrollRows ? 0 : top_ + 1;
  ++scrollCount_;
}

// Four cells at a time: a row is 160 bytes, and one is blanked at every scroll.
void Screen::fillRow(int slot) {
  Cell* cells = slot == scrollRows ? status_.data() : area_[slot].data();
  const Cell blank{' ', static_cast<std::uint8_t>(colour_)};
  std::uint16_t pair = 0;
  std::memcpy(&pair, &blank, sizeof pair);
  const std::uint64_t four = pair * 0x0001000100010001ULL;
  static_assert(columns % 4 == 0);
  for (int i = 0; i < columns; i += 4)
    std::memcpy(static_cast<void*>(cells + i), &four, sizeof four);
  if (clusterCells_ != 0) dropRowClusters(slot);
}

void Screen::dropRowClusters(int slot) {
  RowClusters& clusters = clusters_[slot];
  if (clusters.cells == 0) return;
  clusterCells_ -= clusters.cells;
  clusters.cells = 0;
  clusters.parts.fill(CellPart::glyph);
  for (std::string& text : clusters.texts) text.clear();
}

int Screen::slotOf(int row) const {
  if (row == statusRow) return scrollRows;
  const int slot = top_ + row - 1;  // below 2 * scrollRows
  return slot < scrollRows ? slot : slot - scrollRows;
}

Cell* Screen::rowCells(int row) {
  return const_cast<Cell*>(std::as_const(*this).rowCells(row));
}

const Cell* Screen::rowCells(int row) const {
  const int slot = slotOf(row);
  return slot == scrollRows ? status_.data() : area_[slot].data();
}

void Screen::putPrintable(std::uint8_t code) {
  if (column_ == pendingWrap) endLine();
  rowCells(row_)[column_ - 1] = Cell{code, static_cast<std::uint8_t>(colour_)};
  glyphsWritten(row_, column_, 1);
  ++column_;
}

void Screen::putCluster(std::string_view cluster, const CellStep& step) {
  const int width = step.columns;
  if (column_ == pendingWrap || (width == 2 && column_ == columns)) endLine();
  const int at = column_ - 1;
  RowClusters& clusters = clusters_[slotOf(row_)];
  const bool overGlyphs = clusters.parts[at] == CellPart::glyph &&
                          (width == 1 || clusters.parts[at + 1] == CellPart::glyph);
  if (!overGlyphs) dropClusters(row_, at, at + width);
  std::string& text = clusters.texts[at];
  if (step.plain) {
    text.assign(cluster);
  } else {
    text.clear();
    appendCellText(cluster, step.grapheme, text);
  }
  Cell* cells = rowCells(row_);
  const Cell shown{clusterCode, static_cast<std::uint8_t>(colour_)};
  cells[at] = shown;
  clusters.parts[at] = width == 2 ? CellPart::wideLeft : CellPart::cluster;
  if (width == 2) {
    cells[at + 1] = shown;
    clusters.parts[at + 1] = CellPart::wideRight;
  }
  clusters.cells += width;
  clusterCells_ += width;
  column_ += width;
}

void Screen::dropClusters(int row, int from, int to) {
  RowClusters& clusters = clusters_[slotOf(row)];
  if (clusters.cells == 0) return;
  Cell* cells = rowCells(row);
  if (clusters.parts[from] == CellPart::wideRight) blankCell(cells, clusters, from - 1);
  if (clusters.parts[to - 1] == CellPart::wideLeft && to < columns) {
    blankCell(cells, clusters, to);
  }
  for (int i = from; i < to; ++i) {
    if (clusters.parts[i] == CellPart::glyph) continue;
    clusters.parts[i] = CellPart::glyph;
    clusters.texts[i].clear();
    --clusters.cells;
    --clusterCells_;
  }
}

void Screen::blankCell(Cell* cells, RowClusters& clusters, int at) {
  cells[at].code = ' ';
  clusters.parts[at] = CellPart::glyph;
  clusters.texts[at].clear();
  --clusters.cells;
  --clusterCells_;
}

// Copied row piece by row piece; each row end leaves the pending wrap, and the next byte
// ends the line first.
void Screen::putGlyphs(std::string_view run) {
  const auto colour = static_cast<std::uint8_t>(colour_);
  while (!run.empty()) {
    if (column_ == pendingWrap) endLine();
    const auto room = static_cast<std::size_t>(pendingWrap - column_);
    const std::size_t count = std::min(room, run.size());
    fillCells(rowCells(row_) + (column_ - 1), run.data(), count, colour);
    glyphsWritten(row_, column_, static_cast<int>(count));
    column_ += static_cast<int>(count);
    run.remove_prefix(count);
  }
}

void Screen::ringBell() {
  ++bellCount_;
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
  if (rowSink_ != nullptr) rowSink_->areaClearing(*this);
  for (int slot = 0; slot < scrollRows; ++slot) fillRow(slot);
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
