#pragma once
// The screen model: 25 rows of 80 cells, a cursor with a pending-wrap column, rows 1 to 24
// scrolling under a fixed status row 25. Pure state, fed with operations; it never does I/O.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/cell_cluster.h"
#include "console/row_fill.h"
#include "console/screen_types.h"

class Screen;

/// Receives the rows of rows 1 to 24 that are about to leave the screen, so that a display
/// can keep what the screen no longer shows (a transcript's endless scrollback). A model that
/// skips building rows no frame would show (one write that scrolls many rows) must still hand
/// every such row, as it would have been, to the sink.
class RowSink {
 public:
  virtual ~RowSink() = default;
  /// Row 1 of `screen` is about to scroll off the top; the scroll count has not yet grown.
  virtual void rowScrollingOff(const Screen& screen) = 0;
  /// Rows 1 to 24 of `screen` are about to be cleared by a control code (12).
  virtual void areaClearing(const Screen& screen) = 0;
  /// Whether the sink keeps rows by their characters alone, so that a writer that skips
  /// building rows may hand it their text instead (rowsScrolledUnseen).
  virtual bool takesRowTexts() const { return false; }
  /// Rows written from column 1 of row 24 that scrolled off before anybody saw them, never
  /// built in the model: `rows` holds each row's codes without its trailing blanks, followed
  /// by '\n' (no code acts on the screen). Called before the scroll count moves on by their
  /// number.
  virtual void rowsScrolledUnseen(const Screen& /*screen*/, std::string_view /*rows*/) {}
};

/// One character cell: a code page 437 character code and its colour. A cell that holds a
/// UTF-8 cluster instead has the code '?' (what a terminal without the character shows).
struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t colour = 7;
  friend constexpr bool operator==(Cell, Cell) = default;
};

/// What a cell shows: the code page 437 glyph of its code, or a part of a UTF-8 cluster.
enum class CellPart : std::uint8_t {
  glyph,      ///< the glyph of its code
  cluster,    ///< a cluster one column wide
  wideLeft,   ///< the first of the two columns of a wide cluster
  wideRight,  ///< the second of them (the cluster's text is in the cell before)
};

class Screen {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = cellsInARow;
  static constexpr int scrollRows = 24;  ///< rows 1 to 24 scroll; row 25 is the status row

  Screen();

  /// Puts one character through character output: printable codes fill a cell, the codes
  /// 7, 9 to 13 and 28 to 31 have their effect (bell, tab, line end, home, clear, moves).
  void putCharacter(std::uint8_t code);
  /// Puts every byte of `text` through character output, without the item rule.
  void putText(std::string_view text);
  /// Puts every byte of `text` as a glyph, none interpreted (the echo of an answer).
  void putGlyphs(std::string_view text);
  /// Writes one item by the item rule: ends the line first when it would not fit the row.
  void writeText(std::string_view text);
  /// `count` items of the one glyph `code` (no code acting on the screen) written in turn,
  /// as `count` calls of writeText with that one character make them.
  void writeGlyphs(std::uint8_t code, std::size_t count);
  /// Writes UTF-8 `text` as one item by the item rule, measured in columns: each cluster
  /// (firstGrapheme) fills one cell, or two when it is wide; a wide one that would start in
  /// column 80 ends the row first. Bytes below 128 are put through character output as with
  /// writeText (the control codes keep their effects); what a terminal must not get shows as
  /// U+FFFD (firstCellStep, appendCellText).
  void writeUtf8Text(std::string_view text);
  /// Writes `value` in number format (" 5 ", "-12 ") as one item.
  void writeNumber(std::int16_t value);
  /// Ends the current line: column 1 of the next row, scrolling rows 1 to 24 from row 24 or 25.
  void endLine();
  /// Writes spaces up to column n (taken modulo 80), ending the line first when past it.
  void advanceToColumn(int n);
  /// Fills all 25 rows with spaces in the current colour; cursor to row 1, column 1.
  void clearScreen();
  /// Sets the colour for what is written or cleared next; error 5 outside 0 to 31.
  void setColour(Colour colour);
  /// Puts the cursor at row 1..25, column 1..80, dropping a pending wrap; error 5 outside.
  void moveCursor(Row row, Column column);
  /// The rows `text` takes when written as an item from column 1 and its line then ended:
  /// one for every 80 characters begun, at least one; 0 when a code in it acts on the screen.
  static std::size_t rowsOf(std::string_view text);
  /// rowsOf for UTF-8 `text` as writeUtf8Text writes it: rows of 80 columns, a wide cluster
  /// that would start in column 80 going to the next row; 0 when a code in it acts on the
  /// screen.
  static std::size_t rowsOfUtf8(std::string_view text);
  /// rowsOf a text of `count` glyphs, none of them a code that acts on the screen.
  static constexpr std::size_t rowsOfGlyphs(std::size_t count) {
    return count == 0 ? 1 : (count + columns - 1) / columns;
  }
  /// Counts `rows` rows as written on row 24 and scrolled off before anybody saw them: only
  /// the scroll count moves, and a sink gets `texts`, their codes (see rowsScrolledUnseen).
  /// For a writer that, before the model is shown again, writes 24 rows or more from row 24,
  /// which replace every row of rows 1 to 24.
  void scrollUnseen(std::uint64_t rows, std::string_view texts = {}) {
    if (rowSink_ != nullptr) rowSink_->rowsScrolledUnseen(*this, texts);
    scrollCount_ += rows;
  }
  /// True when rows that leave the screen go to a sink (which must see every one of them).
  bool keepsRowsThatLeave() const { return rowSink_ != nullptr; }
  /// True when rows may scroll off unseen: no sink keeps them, or the sink takes their text.
  bool rowsMayPassUnseen() const { return rowSink_ == nullptr || rowSink_->takesRowTexts(); }
  /// The number format of `value` (" 5 ", "-12 ") as writeNumber writes it, in `room`.
  using NumberRoom = std::array<char, 7>;
  static std::string_view numberText(std::int16_t value, NumberRoom& room);
  /// Takes a cursor position the terminal reported (start-up, after a child program) as the
  /// model's own, clamped to the screen; on row 25 the line is ended (scrolling rows 1 to 24).
  void adoptCursor(CellPosition position);

  Row row() const { return Row(row_); }
  Column column() const { return Column(column_); }
  Colour colour() const { return Colour(colour_); }
  /// The cursor as a person sees it: the pending-wrap column 81 shows on column 80.
  CellPosition visibleCursor() const;
  CursorShape cursorShape() const { return cursorShape_; }
  void setCursorShape(CursorShape shape) { cursorShape_ = shape; }

  /// The cell at `row`, `column` (1-based).
  const Cell& cell(Row row, Column column) const;
  /// What the cell at `row`, `column` shows: its code's glyph or a part of a cluster.
  CellPart part(Row row, Column column) const;
  /// The UTF-8 text of the cluster whose first column is at `row`, `column` (empty for any
  /// other cell): valid UTF-8, with no control or format character a terminal could obey.
  std::string_view clusterText(Row row, Column column) const;
  /// Whether a cell of row `row` holds a part of a cluster (else every one is a glyph).
  bool rowHasClusters(Row row) const { return clusters_[slotOf(row.value)].cells != 0; }
  /// The characters of row `row` as 80 bytes (for tests and transcripts).
  std::string_view rowCodes(Row row, std::array<char, columns>& buffer) const;

  /// Hands the rows that scroll off the top or are cleared away to `sink` from now on
  /// (nullptr: to nobody).
  void setRowSink(RowSink* sink) { rowSink_ = sink; }

  /// How many times rows 1 to 24 have scrolled since the model was made (the renderer uses
  /// the difference between two frames to scroll the terminal instead of redrawing).
  std::uint64_t scrollCount() const { return scrollCount_; }
  /// How many bells have rung since the model was made (a display compares two frames).
  std::uint64_t bellCount() const { return bellCount_; }

 private:
  using Effect = void (Screen::*)();
  /// The effect of each control code 0 to 31; null for the codes written as glyphs.
  static const std::array<Effect, 32>& controlEffects();
  /// The effect of `code`, or null when `code` is printable.
  static Effect effectOf(std::uint8_t code);

  /// The clusters of one row: the part of each cell, the text of each cluster at its first
  /// column, and how many cells are not glyphs (none in a row of code page 437 text only).
  struct RowClusters {
    std::array<CellPart, columns> parts{};
    std::array<std::string, columns> texts;
    int cells = 0;
  };

  void scrollArea();
  /// Fills the row in ring slot `slot` (scrollRows: the status row) with spaces.
  void fillRow(int slot);
  /// The cells of the row in ring slot `slot` hold no cluster part any more (apart, so that
  /// a scroll of code page 437 rows stays small enough to be inlined).
  [[gnu::noinline]] void dropRowClusters(int slot);
  /// The ring slot of `row`, scrollRows for the status row.
  int slotOf(int row) const;
  Cell* rowCells(int row);
  const Cell* rowCells(int row) const;
  void putPrintable(std::uint8_t code);
  /// After glyphs were written to `count` cells from column `column` (1-based) of `row`:
  /// those cells hold no cluster part now, and the other half of a wide cluster that one of
  /// them halved is blanked.
  void glyphsWritten(int row, int column, int count) {
    if (clusterCells_ != 0) dropClusters(row, column - 1, column - 1 + count);
  }
  /// glyphsWritten for the cells [from, to) of `row` (0-based), clusters in the screen.
  void dropClusters(int row, int from, int to);
  /// Makes cell `at` (0-based) of the row with `clusters` a blank glyph in its colour.
  void blankCell(Cell* cells, RowClusters& clusters, int at);
  /// putText, inlined where a line's echo goes through it (writeText).
  [[gnu::always_inline]] inline void putTextHere(std::string_view text);
  /// putText for a run of ASCII in UTF-8 text.
  void putAsciiRun(std::string_view run);
  /// Puts one cluster (not ASCII) of UTF-8 text, as writeUtf8Text does.
  void putCluster(std::string_view cluster, const CellStep& step);
  /// Puts a text of fewer than 16 glyphs that fits the rest of its row and holds no code
  /// below 32; false, with nothing put, for any other text.
  bool putShortItem(std::string_view text);

  void ringBell();
  void tab();
  void home();
  void clearArea();
  void cursorRight();
  void cursorLeft();
  void cursorUp();
  void cursorDown();

  // Rows 1 to 24 live in a ring so that a scroll costs one row's clearing, not a copy of the
  // whole area; `top_` is the ring index of row 1. Row 25 is kept apart.
  std::array<std::array<Cell, columns>, scrollRows> area_{};
  std::array<Cell, columns> status_{};
  int clusterCells_ = 0;  ///< cells that hold a cluster part, in all rows
  int top_ = 0;
  int row_ = 1;
  int column_ = 1;
  int colour_ = 7;
  CursorShape cursorShape_ = CursorShape::hidden;
  std::uint64_t scrollCount_ = 0;
  std::uint64_t bellCount_ = 0;
  RowSink* rowSink_ = nullptr;
  // The clusters of each ring slot of rows 1 to 24 (they move with it), then of row 25; last,
  // away from what every write of code page 437 text touches.
  std::array<RowClusters, rows> clusters_{};
};

