/*
 * Checks the renderer by what a terminal ends up showing. A test changes the Screen, draw sends
 * one frame through the renderer into the AnsiTerminal, and expectTerminalShowsModel compares the
 * two cell by cell. The renderer remembers what it has sent, so several tests also look at the
 * bytes, to see that a frame carries only differences. When something else has written on the
 * terminal, forget must tell the renderer before the next frame. The ColourSgr tests check the
 * colour functions alone.
 */
#include "console/terminal/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/cp437.h"
#include "tests/terminal/ansi_terminal.h"

namespace {
bool isBlankGlyph(const std::string& glyph) {
  return glyph == " " || glyph == "\u00A0";
}

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

class RendererTest : public ::testing::Test {
 protected:
  Screen screen;
  Renderer renderer{ColourMode::ansi16, GlyphSet::utf8};
  AnsiTerminal terminal;
  std::uint64_t bellsShown = 0;  ///< the model's bell count at the last frame

  /// One frame: its bytes, fed to the terminal too.
  std::string draw() {
    std::string out;
    // The renderer takes the bells since the last frame, not the running count: 3 after three
    // bells, then 0.
    renderer.frame(screen, static_cast<int>(screen.bellCount() - bellsShown), out);
    bellsShown = screen.bellCount();
    terminal.feed(out);
    return out;
  }

  /// Every cell of the terminal shows the model's glyph, in the model's colour unless blank.
  void expectTerminalShowsModel() {
    EXPECT_EQ(terminal.unknown, "");
    for (int r = 1; r <= Screen::rows; ++r) {
      for (int c = 1; c <= Screen::columns; ++c) {
        const Cell cell = screen.cell(Row(r), Column(c));
        const AnsiTerminal::Cell& shown = terminal.cells[r - 1][c - 1];
        if (cell.code == ' ') {
          ASSERT_TRUE(isBlankGlyph(shown.glyph)) << "row " << r << " column " << c;
          continue;
        }
        ASSERT_EQ(shown.glyph, cp437ToUtf8(cell.code)) << "row " << r << " column " << c;
        ASSERT_EQ(shown.sgr, colourSgr(Colour(cell.colour), ColourMode::ansi16))
            << "row " << r << " column " << c;
      }
    }
  }

  void writeLines(int from, int to) {
    for (int i = from; i <= to; ++i) {
      screen.writeText("line " + std::to_string(i));
      screen.endLine();
    }
  }
};

TEST_F(RendererTest, FirstFrameSetsTheScrollRegionAndDrawsTheText) {
  screen.clearScreen();
  // Codes 0x01, 0x7F and 0x82 have glyphs of several bytes in UTF-8, so sending them unchanged
  // would show up in the comparison.
  screen.writeText("Hello \x01\x7f\x82");
  draw();
  expectTerminalShowsModel();
  EXPECT_EQ(terminal.top, 1);
  EXPECT_EQ(terminal.bottom, 24);
  EXPECT_FALSE(terminal.cursorVisible);
}

TEST_F(RendererTest, AnUnchangedFrameWritesNothingAndACursorMoveOnlyTheCursor) {
  screen.setCursorShape(CursorShape::underline);
  screen.writeText("abc");
  draw();
  EXPECT_EQ(draw(), "");
  screen.moveCursor(Row(10), Column(5));
  EXPECT_EQ(draw(), "\x1b[10;5H");
  EXPECT_EQ(terminal.row, 10);
  EXPECT_EQ(terminal.cursorStyle, 4);
  EXPECT_TRUE(terminal.cursorVisible);
}

TEST_F(RendererTest, AScrollIsSentAsLineFeedsNotARedraw) {
  screen.moveCursor(Row(25), Column(1));
  screen.writeText("status row");
  screen.moveCursor(Row(1), Column(1));
  writeLines(1, 30);  // the area has scrolled 7 times
  draw();
  expectTerminalShowsModel();
  writeLines(31, 33);
  const std::string out = draw();
  expectTerminalShowsModel();
  EXPECT_EQ(count(out, "\n"), 3u);
  // The three new texts take 21 bytes, which leaves room for cursor and colour sequences; the 23
  // lines on show would take 161 for their text alone.
  EXPECT_LT(out.size(), 60u) << "three new lines, not 24";
  EXPECT_EQ(terminal.cells[24][0].glyph, "s") << "row 25 stays";
}

TEST_F(RendererTest, ColourIsSentOnlyWhenItChanges) {
  screen.setColour(colours::yellow);
  screen.writeText("abc");
  screen.writeText("def");
  screen.setColour(colours::cyan);
  screen.writeText("ghi");
  screen.setColour(colours::yellow);
  screen.writeText("   ");  // blanks need no colour of their own
  const std::string out = draw();
  expectTerminalShowsModel();
  // Two writes in yellow share one sequence. Going back to yellow for the three blanks would make
  // the count 2.
  EXPECT_EQ(count(out, "\x1b[0;93;40m"), 1u);
  EXPECT_EQ(count(out, "\x1b[0;36;40m"), 1u);
}

TEST_F(RendererTest, ManyBellsRingOnce) {
  screen.putText("\a\a\a");
  EXPECT_EQ(count(draw(), "\a"), 1u);
  EXPECT_EQ(count(draw(), "\a"), 0u);
}

TEST_F(RendererTest, ForeignOutputStaysUntilWrittenOverOrCleared) {
  draw();
  terminal.cells[2][0].glyph = "X";  // a child program wrote on row 3
  terminal.cells[2][1].glyph = "Y";
  // With childOutput the renderer leaves alone what it did not write, so the X stays although the
  // model has a blank there.
  renderer.forget(screen, TerminalShows::childOutput);
  screen.moveCursor(Row(3), Column(2));
  screen.writeText("b");
  draw();
  EXPECT_EQ(terminal.cells[2][0].glyph, "X");
  EXPECT_EQ(terminal.cells[2][1].glyph, "b");
  // The model's cell under the X is blank before and after the clear, so comparing the model alone
  // would find nothing to send. This call makes the next frame wipe the terminal.
  renderer.clearComing();
  screen.clearScreen();
  draw();
  expectTerminalShowsModel();
}

TEST_F(RendererTest, ATooSmallWindowGetsAMessageThenTheScreenComesBack) {
  screen.writeText("kept");
  draw();
  // Rows come first here, so the window is one row short of 25, while the message names columns
  // first.
  renderer.resize({24, 100});
  std::string out = draw();
  EXPECT_NE(out.find("enlarge the window to 80 x 25 (now 100 x 24)"), std::string::npos);
  screen.writeText(" more");
  EXPECT_EQ(draw(), "") << "nothing is drawn while the window is too small";
  renderer.resize({25, 80});
  // The message has overwritten the screen, so the renderer must forget what it sent before both
  // texts can come back.
  renderer.forget(screen, TerminalShows::unknown);
  draw();
  expectTerminalShowsModel();
  EXPECT_EQ(terminal.bottom, 24);
}

TEST_F(RendererTest, AForgottenTerminalIsDrawnWholeWithRegionColourAndCursor) {
  screen.setColour(colours::yellow);
  screen.writeText("kept");
  screen.setCursorShape(CursorShape::underline);
  draw();
  // Whatever a shell wrote meanwhile, and its own region, colour and cursor.
  terminal.cells[4][10].glyph = "$";
  terminal.cells[0][0].glyph = "?";
  // Unlike childOutput, unknown keeps nothing: the screen is erased, and region, text and cursor
  // style are sent anew. The $ goes with the erase, since the model has only a blank there.
  renderer.forget(screen, TerminalShows::unknown);
  const std::string out = draw();
  expectTerminalShowsModel();
  EXPECT_NE(out.find("\x1b[1;24r"), std::string::npos);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("\x1b[4 q"), std::string::npos);
  EXPECT_EQ(terminal.cells[4][10].glyph, " ");
}

TEST_F(RendererTest, AsciiGlyphsForTerminalsWithoutUtf8) {
  Renderer ascii(ColourMode::none, GlyphSet::ascii);
  screen.writeText("\xc9\xcd\xbb \x82t\x82");
  std::string out;
  ascii.frame(screen, 0, out);
  // C9, CD and BB are box-drawing codes and turn into +, = and +; 82 is e acute and turns into e.
  // ESC [ C steps over the blank.
  EXPECT_NE(out.find("+=+\x1b[Cete"), std::string::npos) << out;  // the blank is skipped
  EXPECT_EQ(out.find("\x1b[0;"), std::string::npos) << "no colour under NO_COLOR";
}

TEST_F(RendererTest, RandomWritingAlwaysEndsWithTheTerminalShowingTheModel) {
  // A fixed seed, so a failure comes back on the next run.
  std::mt19937 random(7);
  const std::string texts[] = {"a", "tidy ", "\t", "\r", "\x0c", std::string(90, 'w'), "\x1e\x1f"};
  for (int step = 0; step < 400; ++step) {
    switch (random() % 6) {
      case 0:
        screen.setColour(Colour(static_cast<int>(random() % 32)));
        break;
      case 1:
        screen.moveCursor(Row(1 + random() % 25), Column(1 + random() % 80));
        break;
      case 2:
        if (random() % 8 == 0) {
          renderer.clearComing();
          screen.clearScreen();
        }
        break;
      default:
        screen.writeText(texts[random() % std::size(texts)]);
        screen.endLine();
    }
    if (random() % 3 == 0) {
      draw();
      expectTerminalShowsModel();
      // ASSERT leaves only the helper, so without this check the loop would go on after a
      // mismatch.
      if (HasFatalFailure()) return;
    }
  }
}

struct SgrCase {
  int colour;
  ColourMode mode;
  std::string expected;
};

TEST(ColourSgr, PaletteColoursInEachMode) {
  // The palette has its own order: 1 is blue, SGR 34, and 4 is red, SGR 31. Adding 8 moves to the
  // bright 90s and adding 16 blinks, so 28 = 16 + 8 + 4 gives 5;91. Without colour, 30 keeps just
  // its blink.
  const SgrCase cases[] = {
      {0, ColourMode::ansi16, "\x1b[0;30;40m"},
      {1, ColourMode::ansi16, "\x1b[0;34;40m"},
      {4, ColourMode::ansi16, "\x1b[0;31;40m"},
      {6, ColourMode::ansi16, "\x1b[0;33;40m"},
      {7, ColourMode::ansi16, "\x1b[0;37;40m"},
      {9, ColourMode::ansi16, "\x1b[0;94;40m"},
      {14, ColourMode::ansi16, "\x1b[0;93;40m"},
      {28, ColourMode::ansi16, "\x1b[0;5;91;40m"},
      {6, ColourMode::trueColour, "\x1b[0;38;2;170;85;0;48;2;0;0;0m"},
      {30, ColourMode::none, "\x1b[0;5m"},
      {7, ColourMode::none, "\x1b[0m"},
  };
  for (const SgrCase& c : cases) {
    EXPECT_EQ(colourSgr(Colour(c.colour), c.mode), c.expected) << c.colour;
  }
}

TEST(ColourSgr, ModeFromTheEnvironment) {
  // The first argument wins: "1" turns colour off even where the second asks for true colour.
  EXPECT_EQ(colourModeFor(nullptr, nullptr), ColourMode::ansi16);
  EXPECT_EQ(colourModeFor(nullptr, "truecolor"), ColourMode::trueColour);
  EXPECT_EQ(colourModeFor(nullptr, "24bit"), ColourMode::trueColour);
  EXPECT_EQ(colourModeFor("1", "truecolor"), ColourMode::none);
  EXPECT_EQ(colourModeFor("", nullptr), ColourMode::ansi16);
}
}  // namespace
