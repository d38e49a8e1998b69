#pragma once
// Brings a terminal up to date with the screen model by the smallest set of changes. Keeps
// a copy of what the terminal shows; builds each frame's bytes in memory, does no I/O.

#include <array>
#include <cstdint>
#include <string>

#include "base/host_encoding.h"
#include "console/screen.h"
#include "console/terminal/sgr_colours.h"

/// How the terminal shows code page 437 glyphs and UTF-8 clusters: in UTF-8, or as ASCII (a
/// cluster in the locale's character set where it has the cluster's characters, else as "?"
/// in each of its columns).
enum class GlyphSet { utf8, ascii };

/// What the terminal shows once the renderer has forgotten its copy.
enum class TerminalShows {
  unknown,      ///< anything at all (a new window size, a shell's output during a stop)
  childOutput,  ///< a child program's output over the model's cells (after a hand-over)
};

/// The size of the terminal window in character cells.
struct TerminalSize {
  int rows;
  int columns;
};

class Renderer {
 public:
  /// `clusterSet`: the character set clusters are sent in where `glyphs` is ascii.
  Renderer(ColourMode colours, GlyphSet glyphs, HostEncoding clusterSet = HostEncoding(""));

  /// Appends to `out` what brings the terminal to `screen`: a scroll of rows 1 to 24 when
  /// the model scrolled, the cells that differ, the cursor with its shape, and one bell
  /// when `bells` > 0. A terminal smaller than 80 by 25 gets a one-line message instead.
  /// After a cluster the cursor is placed anew (CUP), so that a terminal that gives it
  /// another width than the model's shifts nothing after it; a cluster the terminal could
  /// draw past column 80 is drawn with autowrap off, so that it wraps and scrolls nothing.
  void frame(const Screen& screen, int bells, std::string& out);

  /// The window has a new size (the terminal's content is forgotten with forget).
  void resize(TerminalSize size);
  /// Whether the window holds the whole screen (else it shows the message that asks for more).
  bool windowFits() const;
  /// The model is about to be cleared: the next frame starts by clearing the terminal.
  void clearComing() { clearPending_ = true; }
  /// Forgets what the terminal shows; the cursor, its shape, the colour and the scroll region
  /// are unknown until the next frame sets them. `unknown`: the next frame clears the
  /// terminal and draws every cell of the model. `childOutput`: the cells are taken to hold
  /// what `screen` holds, except that blank cells of the model do not wipe out what the
  /// child wrote there; it stays until written or cleared.
  void forget(const Screen& screen, TerminalShows shows);
  /// Appends what leaves the terminal to plain text written after the last frame: the
  /// cursor at the model's cursor, colours reset. What is written then is foreign to the
  /// shadow, so a later frame does not wipe it out with blanks.
  void release(const Screen& screen, std::string& out);

 private:
  struct Shown {
    Cell cell;
    bool foreign = true;  ///< may show a child's output: a blank model cell leaves it
    CellPart part = CellPart::glyph;
    std::string cluster = {};  ///< the cluster's text, at its first column
  };
  using Rows = std::array<std::array<Shown, Screen::columns>, Screen::rows>;

  bool tooSmall(std::string& out);
  void setRegion(std::string& out);
  void clearAll(const Screen& screen, std::string& out);
  void scroll(const Screen& screen, std::string& out);
  void drawCells(const Screen& screen, std::string& out);
  void drawCell(int row, int column, Cell cell, std::string& out);
  /// drawCells for a row where the model or the terminal shows a cluster.
  void drawClusterRow(const Screen& screen, int row, std::string& out);
  /// Draws the cluster whose first column is `column` (`part`: one or two columns).
  void drawCluster(const Screen& screen, int row, int column, CellPart part, std::string& out);
  void moveTo(int row, int column, std::string& out);
  void setColour(int colour, std::string& out);
  void placeCursor(const Screen& screen, std::string& out);
  void appendGlyph(std::uint8_t code, std::string& out) const;

  GlyphSet glyphs_;
  HostEncoding clusterSet_;
  std::array<std::string, 32> sgr_;    ///< the SGR sequence of each colour
  std::array<std::uint8_t, 32> look_;  ///< the first colour with the same SGR sequence
  Rows shown_{};
  std::array<bool, Screen::rows> clusterRows_{};  ///< rows where the terminal may show a cluster
  TerminalSize size_{Screen::rows, Screen::columns};
  std::uint64_t scrollCount_ = 0;  ///< the model's scroll count the terminal has followed
  bool clearPending_ = false;
  bool regionSet_ = false;
  bool tooSmallShown_ = false;
  int colour_ = -1;    ///< the colour the terminal writes in; -1 unknown
  int cursorRow_ = 0;  ///< where the terminal's cursor stands; 0 unknown
  int cursorColumn_ = 0;
  int cursorShape_ = -1;  ///< the CursorShape the terminal shows; -1 unknown
};
