#include "console/screen.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/run_error.h"
#include "base/byte_scan.h"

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

#if defined(__SSE2__)
/// Fills `count` cells (8 or more) from `codes`, `width` cells at a time: the code bytes
/// interleaved with the colour bytes in one instruction; the last piece overlaps the one
/// before it when `count` is no multiple of `width`.
template <std::size_t width>
void fillCellsInterleaved(Cell* cells, const char* codes, std::size_t count, __m128i colours) {
  for (std::size_t i = 0;; i += width) {
    i = std::min(i, count - width);
    const auto* from = reinterpret_cast<const __m128i*>(codes + i);
    auto* to = reinterpret_cast<__m128i*>(cells + i);
    if constexpr (width == 16) {
      const __m128i bytes = _mm_loadu_si128(from);
      _mm_storeu_si128(to, _mm_unpacklo_epi8(bytes, colours));
      _mm_storeu_si128(to + 1, _mm_unpackhi_epi8(bytes, colours));
    } else {
      _mm_storeu_si128(to, _mm_unpacklo_epi8(_mm_loadl_epi64(from), colours));
    }
    if (i + width == count) return;
  }
}
#endif

#if defined(BYTE_SCAN_AVX2)
/// fillCellsIfAllGlyphs 32 cells at a time, for 32 to 80 cells; only where AVX2 runs.
__attribute__((target("avx2"))) bool fillCellsIfAllGlyphsAvx2(Cell* cells, const char* codes,
                                                              std::size_t count,
                                                              std::uint8_t colour) {
  constexpr std::size_t width = 32;
  const __m256i colours = _mm256_set1_epi8(static_cast<char>(colour));
  const __m256i lastControl = _mm256_set1_epi8(31);
  for (std::size_t i = 0;; i += width) {
    i = std::min(i, count - width);  // the last piece overlaps the one before it
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + i));
    const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, lastControl), bytes);
    if (_mm256_movemask_epi8(low) != 0) return false;
    // The byte interleaving works within each 16-byte lane: quarters 0 and 1 go to the low
    // halves of the lanes, 2 and 3 to the high halves, so that the cells come out in order.
    const __m256i quarters = _mm256_permute4x64_epi64(bytes, 0xD8);  // 0, 2, 1, 3
    auto* to = reinterpret_cast<__m256i*>(cells + i);
    _mm256_storeu_si256(to, _mm256_unpacklo_epi8(quarters, colours));
    _mm256_storeu_si256(to + 1, _mm256_unpackhi_epi8(quarters, colours));
    if (i + width == count) return true;
  }
}
#endif

#if defined(__SSE2__)
/// Fills `count` cells (16 to 80) from `codes` when none of them is below 32; false, with
/// only cells that hold their final glyph written, at the first piece that has one.
bool fillCellsIfAllGlyphs(Cell* cells, const char* codes, std::size_t count, std::uint8_t colour) {
#if defined(BYTE_SCAN_AVX2)
  if (count >= 32 && byte_scan::hasAvx2) {
    return fillCellsIfAllGlyphsAvx2(cells, codes, count, colour);
  }
#endif
  constexpr std::size_t width = 16;
  const __m128i colours = _mm_set1_epi8(static_cast<char>(colour));
  const __m128i lastControl = _mm_set1_epi8(31);
  for (std::size_t i = 0;; i += width) {
    i = std::min(i, count - width);  // the last piece overlaps the one before it
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
    if (_mm_movemask_epi8(low) != 0) return false;
    auto* to = reinterpret_cast<__m128i*>(cells + i);
    _mm_storeu_si128(to, _mm_unpacklo_epi8(bytes, colours));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi8(bytes, colours));
    if (i + width == count) return true;
  }
}
#endif

/// Fills `count` cells with the glyph codes of `codes`, all in `colour`.
void fillCells(Cell* cells, const char* codes, std::size_t count, std::uint8_t colour) {
#if defined(__SSE2__)
  const __m128i colours = _mm_set1_epi8(static_cast<char>(colour));
  if (count >= 16) return fillCellsInterleaved<16>(cells, codes, count, colours);
  if (count >= 8) return fillCellsInterleaved<8>(cells, codes, count, colours);
#endif
  for (std::size_t i = 0; i < count; ++i)
    cells[i] = Cell{static_cast<std::uint8_t>(codes[i]), colour};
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
#if defined(__SSE2__)
  // Most texts are a line's echo that fits the rest of its row with no code below 32: one
  // pass looks at the bytes and fills the cells. The pieces it fills before a piece with a
  // low code hold what the general way below writes there again.
  if (text.size() >= 16 && column_ != pendingWrap &&
      text.size() <= static_cast<std::size_t>(pendingWrap - column_) &&
      fillCellsIfAllGlyphs(rowCells(row_) + (column_ - 1), text.data(), text.size(),
                           static_cast<std::uint8_t>(colour_))) {
    column_ += static_cast<int>(text.size());
    return;
  }
#endif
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
  putText(text);
}

void Screen::writeGlyphs(std::uint8_t code, std::size_t count) {
  const Cell glyph{code, static_cast<std::uint8_t>(colour_)};
  while (count > 0) {
    // An item of one glyph ends the line first only when the row is full.
    if (column_ == pendingWrap) endLine();
    const std::size_t run = std::min(count, static_cast<std::size_t>(pendingWrap - column_));
    Cell* cells = rowCells(row_) + (column_ - 1);
    std::fill(cells, cells + run, glyph);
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
  column_ += static_cast<int>(text.size());
  return true;
}

std::size_t Screen::rowsOf(std::string_view text) {
  const auto* from = reinterpret_cast<const unsigned char*>(text.data());
  const auto* to = from + text.size();
  if (byte_scan::findStop<32>(from, to, hasEffect) != to) return 0;
  return rowsOfGlyphs(text.size());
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

// Row 24's ring slot becomes the old row 1, blanked: the whole area moves up by one row.
void Screen::scrollArea() {
  if (rowSink_ != nullptr) rowSink_->rowScrollingOff(*this);
  fillRow(area_[top_].data());
  top_ = top_ + 1 == scrollRows ? 0 : top_ + 1;
  ++scrollCount_;
}

// Four cells at a time: a row is 160 bytes, and one is blanked at every scroll.
void Screen::fillRow(Cell* cells) {
  const Cell blank{' ', static_cast<std::uint8_t>(colour_)};
  std::uint16_t pair = 0;
  std::memcpy(&pair, &blank, sizeof pair);
  const std::uint64_t four = pair * 0x0001000100010001ULL;
  static_assert(columns % 4 == 0);
  for (int i = 0; i < columns; i += 4)
    std::memcpy(static_cast<void*>(cells + i), &four, sizeof four);
}

Cell* Screen::rowCells(int row) {
  return const_cast<Cell*>(std::as_const(*this).rowCells(row));
}

const Cell* Screen::rowCells(int row) const {
  if (row == statusRow) return status_.data();
  const int slot = top_ + row - 1;  // below 2 * scrollRows
  return area_[slot < scrollRows ? slot : slot - scrollRows].data();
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
    fillCells(rowCells(row_) + (column_ - 1), run.data(), count, colour);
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
