#include "console/terminal/renderer.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/cp437.h"
#include "console/terminal/terminal_sequences.h"

namespace {
constexpr int scrollRows = Screen::scrollRows;

/// Codes whose glyph shows nothing but the background, whatever the colour.
bool isBlank(std::uint8_t code) {
  return code == ' ' || code == 0 || code == 255;
}

/// The most columns a terminal could give the UTF-8 cluster `text`: two for each of its
/// characters (one that draws each apart, as wide as it may be).
int mostTerminalColumns(std::string_view text) {
  const auto leads = std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  return 2 * static_cast<int>(leads);
}

std::string number(int n) {
  return std::to_string(n);
}
}  // namespace

Renderer::Renderer(ColourMode colours, GlyphSet glyphs, HostEncoding clusterSet)
    : glyphs_(glyphs), clusterSet_(std::move(clusterSet)) {
  // The search finds entry c itself at the latest, so later, still empty entries don't matter.
  // Without colours, 0 to 15 share one sequence and get look 0, while 16 to 31 add blink and get
  // look 16.
  for (int c = 0; c < 32; ++c) {
    sgr_[c] = colourSgr(Colour(c), colours);
    look_[c] =
        static_cast<std::uint8_t>(std::find(sgr_.begin(), sgr_.end(), sgr_[c]) - sgr_.begin());
  }
}

// The region must be set before scroll, whose line feeds count on its bottom margin, and scroll
// must shift the shadow before drawCells compares against it. The cursor comes last because
// drawing moves it.
void Renderer::frame(const Screen& screen, int bells, std::string& out) {
  if (tooSmall(out)) return;
  if (!regionSet_) setRegion(out);
  if (clearPending_) {
    clearAll(screen, out);
  } else {
    scroll(screen, out);
  }
  drawCells(screen, out);
  placeCursor(screen, out);
  if (bells > 0) out += '\a';  // BEL, once however many rang since the last frame
}

// Clearing the flag lets a window that is still too small get the message again with its new
// numbers.
void Renderer::resize(TerminalSize size) {
  size_ = size;
  tooSmallShown_ = false;
}

// With childOutput the model's cells are copied as foreign and the scroll count is taken over, so
// scrolls made before this call are not replayed. With unknown, clearAll does both jobs in the
// next frame.
void Renderer::forget(const Screen& screen, TerminalShows shows) {
  if (shows == TerminalShows::unknown) {
    clearPending_ = true;  // clearAll sets every cell
  } else {
    for (int r = 0; r < Screen::rows; ++r) {
      for (int c = 0; c < Screen::columns; ++c) {
        const Row row(r + 1);
        const Column column(c + 1);
        shown_[r][c] = Shown{screen.cell(row, column), true, screen.part(row, column),
                             std::string(screen.clusterText(row, column))};
      }
      clusterRows_[r] = screen.rowHasClusters(Row(r + 1));
    }
    scrollCount_ = screen.scrollCount();
  }
  regionSet_ = false;
  colour_ = -1;
  cursorRow_ = 0;
  cursorShape_ = -1;
}

void Renderer::release(const Screen& screen, std::string& out) {
  const CellPosition at = screen.visibleCursor();
  moveTo(at.row.value, at.column.value, out);
  out += sequences::sgrReset;  // default colours for plain text
  for (auto& row : shown_) {
    for (Shown& shown : row) shown.foreign = true;
  }
  colour_ = -1;
  cursorRow_ = 0;
}

bool Renderer::windowFits() const {
  return size_.rows >= Screen::rows && size_.columns >= Screen::columns;
}

bool Renderer::tooSmall(std::string& out) {
  if (windowFits()) return false;
  if (tooSmallShown_) return true;
  std::string message = "Please enlarge the window to 80 x 25 (now " + number(size_.columns) +
                        " x " + number(size_.rows) + ").";
  message.resize(std::min<std::size_t>(message.size(), std::max(size_.columns - 1, 0)));
  out += sequences::sgrReset;
  out += sequences::wholeWindowScrolls;
  out += "\x1b[2J";    // ED: erase the whole display
  out += "\x1b[H";     // CUP: home
  out += "\x1b[?25l";  // DECTCEM: hide the cursor
  out += message;
  tooSmallShown_ = true;
  clearPending_ = true;  // once it is big enough, everything is drawn afresh
  regionSet_ = false;
  colour_ = -1;
  cursorRow_ = 0;
  cursorShape_ = static_cast<int>(CursorShape::hidden);
  return true;
}

void Renderer::setRegion(std::string& out) {
  out += sequences::programScrollRegion;
  regionSet_ = true;
  cursorRow_ = 0;
}

// The colour is set before the erase, which may fill with the current background. Afterwards the
// shadow holds blanks that are not foreign, so drawCells sends only the visible cells. Taking over
// the scroll count keeps the next frame from scrolling for lines already covered here.
void Renderer::clearAll(const Screen& screen, std::string& out) {
  setColour(7, out);
  out += "\x1b[2J";  // ED: erase the whole display
  for (auto& row : shown_) row.fill(Shown{Cell{' ', 7}, false});
  clusterRows_.fill(false);
  scrollCount_ = screen.scrollCount();
  clearPending_ = false;
}

void Renderer::scroll(const Screen& screen, std::string& out) {
  const std::uint64_t advanced = screen.scrollCount() - scrollCount_;
  scrollCount_ = screen.scrollCount();
  if (advanced == 0) return;
  // Scrolling by the region's height already empties it, so larger advances are capped there. An
  // advance of 3 moves the shadow up three rows and blanks the last three of the region.
  const int lines = static_cast<int>(std::min<std::uint64_t>(advanced, scrollRows));
  if (colour_ < 0) setColour(7, out);  // the rows brought in take the background
  moveTo(scrollRows, 1, out);
  // A line feed at the bottom margin leaves the cursor where it is, so the position recorded by
  // moveTo stays true.
  out.append(static_cast<std::size_t>(lines), '\n');  // LF at the bottom margin scrolls
  std::move(shown_.begin() + lines, shown_.begin() + scrollRows, shown_.begin());
  std::move(clusterRows_.begin() + lines, clusterRows_.begin() + scrollRows,
            clusterRows_.begin());
  for (int r = scrollRows - lines; r < scrollRows; ++r) {
    shown_[r].fill(Shown{Cell{' ', static_cast<std::uint8_t>(colour_)}, false});
    clusterRows_[r] = false;
  }
}

void Renderer::drawCells(const Screen& screen, std::string& out) {
  for (int r = 1; r <= Screen::rows; ++r) {
    // The terminal's side counts too: a cluster that has left the model must still be overwritten,
    // and only drawClusterRow compares the parts.
    if (clusterRows_[r - 1] || screen.rowHasClusters(Row(r))) {
      drawClusterRow(screen, r, out);
      continue;
    }
    for (int c = 1; c <= Screen::columns; ++c) {
      const Cell cell = screen.cell(Row(r), Column(c));
      const Shown& shown = shown_[r - 1][c - 1];
      if (shown.foreign && isBlank(cell.code)) continue;
      // Two blanks match whatever their codes and colours, such as code 0 over a space. Other
      // glyphs need the same code and the same SGR sequence, not the same colour number.
      const bool sameLook = isBlank(cell.code)
                                ? isBlank(shown.cell.code)
                                : cell.code == shown.cell.code &&
                                      look_[cell.colour & 31] == look_[shown.cell.colour & 31];
      if (!sameLook) drawCell(r, c, cell, out);
    }
  }
}

void Renderer::drawClusterRow(const Screen& screen, int r, std::string& out) {
  for (int c = 1; c <= Screen::columns; ++c) {
    const Cell cell = screen.cell(Row(r), Column(c));
    const CellPart part = screen.part(Row(r), Column(c));
    const Shown& shown = shown_[r - 1][c - 1];
    if (part == CellPart::wideRight) continue;  // drawn with its first column
    if (part == CellPart::glyph) {
      // A foreign blank is left alone only where a plain glyph stood; over a former cluster the
      // blank is drawn.
      if (shown.part == CellPart::glyph && shown.foreign && isBlank(cell.code)) continue;
      const bool sameLook =
          shown.part == CellPart::glyph &&
          (isBlank(cell.code) ? isBlank(shown.cell.code)
                              : cell.code == shown.cell.code &&
                                    look_[cell.colour & 31] == look_[shown.cell.colour & 31]);
      if (!sameLook) drawCell(r, c, cell, out);
      continue;
    }
    // A foreign cluster is drawn again even if its text matches, since a child may have written
    // over it.
    const bool sameLook = shown.part == part && !shown.foreign &&
                          look_[cell.colour & 31] == look_[shown.cell.colour & 31] &&
                          shown.cluster == screen.clusterText(Row(r), Column(c));
    if (!sameLook) drawCluster(screen, r, c, part, out);
  }
  // Leftover clusters are overwritten by now, so the model alone decides how the next frame treats
  // this row.
  clusterRows_[r - 1] = screen.rowHasClusters(Row(r));
}

void Renderer::drawCluster(const Screen& screen, int row, int column, CellPart part,
                           std::string& out) {
  const Cell cell = screen.cell(Row(row), Column(column));
  const int width = part == CellPart::wideLeft ? 2 : 1;
  moveTo(row, column, out);
  setColour(cell.colour, out);
  const std::string_view text = screen.clusterText(Row(row), Column(column));
  const std::optional<std::string> inHostSet =
      glyphs_ == GlyphSet::ascii ? clusterSet_.fromUtf8(text) : std::nullopt;
  if (glyphs_ == GlyphSet::ascii && !inHostSet) {
    out.append(static_cast<std::size_t>(width), '?');  // the terminal has no such character
    cursorColumn_ += width;
    if (cursorColumn_ > Screen::columns) cursorRow_ = 0;
  } else {
    // Where the terminal could draw the cluster past column 80, autowrap would take the rest
    // to the next row and, at the bottom of the scrolling rows, scroll them: it is drawn with
    // autowrap off, and what passes the edge stays in the row's last cell.
    const bool mayPassTheEdge = column - 1 + mostTerminalColumns(text) > Screen::columns;
    if (mayPassTheEdge) out += "\x1b[?7l";  // DECRST DECAWM: autowrap off
    out += inHostSet ? *inHostSet : text;
    if (mayPassTheEdge) out += "\x1b[?7h";  // DECSET DECAWM: autowrap on
    cursorRow_ = 0;  // the terminal's width for it may differ: the next move is made in full
  }
  shown_[row - 1][column - 1] = Shown{cell, false, part, std::string(text)};
  if (width == 2) shown_[row - 1][column] = Shown{cell, false, CellPart::wideRight, {}};
}

void Renderer::drawCell(int row, int column, Cell cell, std::string& out) {
  moveTo(row, column, out);
  // A blank is written in whatever colour is current, which saves a colour change, unless that
  // colour is unknown.
  if (!isBlank(cell.code) || colour_ < 0) setColour(cell.colour, out);
  appendGlyph(cell.code, out);
  shown_[row - 1][column - 1] = Shown{cell, false};
  // After column 80 the terminal may wait to wrap; the next move is made in full.
  if (++cursorColumn_ > Screen::columns) cursorRow_ = 0;
}

// Rows count from 1, so an unknown cursor (row 0) never matches and gets an absolute move. From
// column 10 to 15 in the same row, ESC [ 5 C is sent; a move to the left takes the absolute form.
void Renderer::moveTo(int row, int column, std::string& out) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  if (cursorRow_ == row && column > cursorColumn_) {
    const int by = column - cursorColumn_;
    out += by == 1 ? "\x1b[C" : "\x1b[" + number(by) + "C";  // CUF: cursor forward
  } else if (row == 1 && column == 1) {
    out += "\x1b[H";  // CUP: home
  } else {
    out += "\x1b[" + number(row) + ";" + number(column) + "H";  // CUP: cursor position
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

void Renderer::setColour(int colour, std::string& out) {
  colour &= 31;
  // Skipping is sound because each sequence starts with a reset and so never builds on the colour
  // before it.
  if (colour_ >= 0 && look_[colour_] == look_[colour]) return;
  out += sgr_[colour];
  colour_ = colour;
}

void Renderer::placeCursor(const Screen& screen, std::string& out) {
  const CursorShape shape = screen.cursorShape();
  const int wanted = static_cast<int>(shape);
  if (shape == CursorShape::hidden) {
    if (cursorShape_ != wanted) out += "\x1b[?25l";  // DECTCEM: hide the cursor
    cursorShape_ = wanted;
    return;
  }
  const CellPosition at = screen.visibleCursor();
  moveTo(at.row.value, at.column.value, out);
  if (cursorShape_ == wanted) return;
  // DECSCUSR: 4 steady underline, 2 steady block (the lower-half cursor); then DECTCEM show.
  out += shape == CursorShape::underline ? "\x1b[4 q" : "\x1b[2 q";
  out += "\x1b[?25h";
  cursorShape_ = wanted;
}

void Renderer::appendGlyph(std::uint8_t code, std::string& out) const {
  if (glyphs_ == GlyphSet::ascii) {
    out += cp437ToAscii(code);
  } else {
    out += cp437ToUtf8(code);
  }
}
