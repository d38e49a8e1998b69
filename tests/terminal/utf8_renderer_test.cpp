// The renderer on screens with UTF-8 clusters, its frames read back by libvterm, a terminal
// emulator with width tables of its own.

#include <gtest/gtest.h>
#include <utf8proc.h>
#include <vterm.h>

#include <cctype>
#include <memory>
#include <random>
#include <string>

#include "base/cp437.h"
#include "console/terminal/renderer.h"

namespace {

const std::string eAcute = "\xC3\xA9";
const std::string eCombining = "e\xCC\x81";
const std::string han = "\xE4\xB8\xAD";
const std::string wen = "\xE6\x96\x87";
const std::string grin = "\xF0\x9F\x98\x80";
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // man, ZWJ, woman
const std::string smileEmoji = "\xE2\x98\xBA\xEF\xB8\x8F";  // U+263A U+FE0F: 2 columns here
const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
/// U+202E, U+2066, U+200B, U+200E, U+00AD, U+FEFF, C1 U+0085 and U+009B, an invalid byte,
/// U+2028: what a terminal must never get.
const std::string hostile =
    "\xE2\x80\xAE\xE2\x81\xA6\xE2\x80\x8B\xE2\x80\x8E\xC2\xAD\xEF\xBB\xBF\xC2\x85\xC2\x9B\xFF"
    "\xE2\x80\xA8";

/// An 80 by 25 libvterm terminal fed the renderer's bytes.
class Vterm {
 public:
  Vterm() : vt_(vterm_new(Screen::rows, Screen::columns), &vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }
  void feed(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  /// The characters of the cell at `row`, `column` (1-based) in UTF-8; "" for the second
  /// column of a wide character and for an empty cell.
  std::string glyph(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    std::string text;
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) return text;  // a wide one's right
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      utf8proc_uint8_t bytes[4];
      const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cell.chars[i]), bytes);
      text.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    }
    return text;
  }
  int width(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell.width;
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_;
};

struct Frames {
  Screen screen;
  Renderer renderer;
  Vterm terminal;
  std::string sent;  ///< every byte of every frame

  explicit Frames(GlyphSet glyphs = GlyphSet::utf8) : renderer(ColourMode::ansi16, glyphs) {}
  std::string draw() {
    std::string out;
    renderer.frame(screen, 0, out);
    terminal.feed(out);
    sent += out;
    return out;
  }
  /// The terminal's row `row` from column 1, each cell's characters, blanks as spaces.
  std::string terminalRow(int row) const {
    std::string text;
    for (int c = 1; c <= Screen::columns; ++c) {
      const std::string glyph = terminal.glyph(row, c);
      text += glyph.empty() && (c == 1 || terminal.width(row, c - 1) != 2) ? " " : glyph;
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

// Each cluster shows in its cells, and what follows it stands in the model's column even
// where the terminal measures the cluster otherwise (an emoji made of a narrow character and
// U+FE0F, a family joined by ZWJ).
TEST(Utf8Renderer, WhatFollowsAClusterStandsInTheModelsColumn) {
  Frames f;
  f.screen.writeUtf8Text(eAcute + "a" + han + "b" + eCombining + "c" + grin + "d");
  f.screen.endLine();
  f.screen.writeUtf8Text(smileEmoji + "x" + family + "y" + flag + "z" + hostile + "!");
  f.draw();
  EXPECT_EQ(f.terminalRow(1), eAcute + "a" + han + "b" + eCombining + "c" + grin + "d");
  const struct {
    int column;
    const char* glyph;
  } placed[] = {{3, "x"}, {6, "y"}, {9, "z"}, {20, "!"}};
  for (const auto& p : placed) EXPECT_EQ(f.terminal.glyph(2, p.column), p.glyph) << p.column;
  for (int c = 10; c < 20; ++c) EXPECT_EQ(f.terminal.glyph(2, c), "\xEF\xBF\xBD") << c;
}

/// Every code point of the UTF-8 `bytes`, or a failure where they are not well-formed.
std::u32string codePoints(const std::string& bytes) {
  std::u32string points;
  for (std::size_t at = 0; at < bytes.size();) {
    utf8proc_int32_t c = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data() + at),
                                    static_cast<utf8proc_ssize_t>(bytes.size() - at), &c);
    if (n <= 0) {
      ADD_FAILURE() << "not UTF-8 at byte " << at;
      return points;
    }
    points += static_cast<char32_t>(c);
    at += static_cast<std::size_t>(n);
  }
  return points;
}

// No C1 control, bidirectional control or other format character is ever sent, however the
// text comes (alone, after letters, joined to marks); the joiner in an emoji's cluster is.
TEST(Utf8Renderer, SendsNoControlOrFormatCharacter) {
  Frames f;
  f.screen.writeUtf8Text(hostile + "a" + hostile + eCombining + hostile);
  f.screen.endLine();
  f.screen.writeUtf8Text("b\xE2\x80\x8C\xE2\x80\x8D" + family);  // ZWNJ, ZWJ after a letter
  f.draw();
  int joiners = 0;
  for (const char32_t c : codePoints(f.sent)) {
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    EXPECT_FALSE(c >= 0x80 && c <= 0x9F) << std::hex << int(c);
    if (c == 0x200D) {
      ++joiners;
      continue;
    }
    EXPECT_NE(category, UTF8PROC_CATEGORY_CF) << std::hex << int(c);
    EXPECT_NE(category, UTF8PROC_CATEGORY_ZL) << std::hex << int(c);
  }
  EXPECT_EQ(joiners, 1);  // the family's own
}

// Overwriting half of a wide character in the model redraws its other half as a blank on
// the terminal, which would otherwise keep a half or shift.
TEST(Utf8Renderer, HalfOverwrittenWideCharactersLeaveNoHalfOnTheTerminal) {
  Frames f;
  f.screen.writeUtf8Text(han + wen + han + "!");
  f.draw();
  f.screen.moveCursor(Row(1), Column(2));
  f.screen.writeText("x");
  f.screen.moveCursor(Row(1), Column(4));
  f.screen.writeUtf8Text(eAcute + eAcute);
  f.draw();
  EXPECT_EQ(f.terminalRow(1), " x" + std::string(" ") + eAcute + eAcute + " !");
}

// A cluster the terminal would draw a character at a time (2,000 leading jamo: two columns
// here, 4,000 there) shows as U+FFFD: at the end of the scrolling rows it wraps nothing,
// scrolls nothing, and what follows it stands in its column.
TEST(Utf8Renderer, AClusterWiderOnTheTerminalThanItsCellsMovesNothing) {
  Frames f;
  for (int r = 1; r <= Screen::scrollRows; ++r) {
    f.screen.moveCursor(Row(r), Column(1));
    f.screen.writeText("row " + std::to_string(r));
  }
  f.screen.moveCursor(Row(Screen::scrollRows), Column(76));
  std::string jamo;
  for (int i = 0; i < 2000; ++i) jamo += "\xE1\x84\x80";  // U+1100
  f.screen.writeUtf8Text("a" + jamo + "b");
  f.draw();
  for (int r = 1; r < Screen::scrollRows; ++r) {
    EXPECT_EQ(f.terminalRow(r), "row " + std::to_string(r)) << r;
  }
  EXPECT_EQ(f.terminalRow(Screen::scrollRows),
            "row 24" + std::string(69, ' ') + "a\xEF\xBF\xBD" "b");
}

// A cluster that this terminal draws wider than its cells (a family joined by ZWJ, drawn
// here a person at a time) ends the bottom scrolling row, or the last: it wraps nothing and
// scrolls nothing, and the next frame's cells stand where the model has them.
TEST(Utf8Renderer, AClusterAtTheEndOfARowWrapsAndScrollsNothing) {
  for (const int row : {Screen::scrollRows, Screen::rows}) {
    SCOPED_TRACE(row);
    Frames f;
    for (int r = 1; r <= Screen::rows; ++r) {
      f.screen.moveCursor(Row(r), Column(1));
      f.screen.writeText("row " + std::to_string(r));
    }
    f.screen.moveCursor(Row(row), Column(79));
    f.screen.writeUtf8Text(family);
    f.draw();
    f.screen.moveCursor(Row(row), Column(10));
    f.screen.writeText("x");
    f.draw();
    for (int r = 1; r <= Screen::rows; ++r) {
      if (r == row) continue;
      EXPECT_EQ(f.terminalRow(r), "row " + std::to_string(r)) << r;
    }
    EXPECT_TRUE(f.terminalRow(row).starts_with("row " + std::to_string(row))) << row;
    EXPECT_EQ(f.terminal.glyph(row, 10), "x");
  }
}

// Clusters and glyphs in random places, rows scrolling, cleared, overwritten: after each
// frame the terminal shows what the model does.
TEST(Utf8Renderer, TerminalFollowsTheModelThroughRandomChanges) {
  const std::string pieces[] = {"a", " ", eAcute, eCombining, han, wen, "\xB0", "\x01"};
  std::mt19937 random(20261225);
  Frames f;
  for (int round = 0; round < 300; ++round) {
    const unsigned pick = random() % 10;
    if (pick == 0) {
      f.screen.endLine();
    } else if (pick == 1) {
      f.screen.moveCursor(Row(static_cast<int>(1 + random() % 25)),
                          Column(static_cast<int>(1 + random() % 80)));
    } else if (pick == 2 && round % 50 == 0) {
      f.screen.clearScreen();
      f.renderer.clearComing();
    } else {
      std::string text;
      for (int i = static_cast<int>(random() % 30); i > 0; --i) {
        text += pieces[random() % std::size(pieces)];
      }
      if (pick == 3) {
        f.screen.writeText(text);  // code page 437 bytes over whatever is there
      } else {
        f.screen.setColour(Colour(static_cast<int>(random() % 16)));
        f.screen.writeUtf8Text(text);
      }
    }
    if (random() % 3 != 0) continue;
    f.draw();
    for (int r = 1; r <= Screen::rows; ++r) {
      std::string model;
      for (int c = 1; c <= Screen::columns; ++c) {
        const CellPart part = f.screen.part(Row(r), Column(c));
        if (part == CellPart::glyph) {
          model += cp437ToUtf8(f.screen.cell(Row(r), Column(c)).code);
        } else {
          model += f.screen.clusterText(Row(r), Column(c));
        }
      }
      model = model.substr(0, model.find_last_not_of(' ') + 1);
      ASSERT_EQ(f.terminalRow(r), model) << "round " << round << ", row " << r;
    }
  }
}

// A terminal of another character set gets a cluster in that set where it has all of the
// cluster's characters, else "?" for each of its columns; the C locale's set is ASCII.
TEST(Utf8Renderer, WithoutUtf8EachColumnOfAClusterTheSetLacksShowsAQuestionMark) {
  const struct {
    const char* codeset;
    std::string shown;
  } cases[] = {
      {"ANSI_X3.4-1968", "??x?y?"},
      {"ISO-8859-1", "??x\xE9y?"},
  };
  for (const auto& c : cases) {
    Screen screen;
    screen.writeUtf8Text(han + "x" + eAcute + "y" + hostile.substr(0, 3));
    Renderer renderer(ColourMode::ansi16, GlyphSet::ascii, HostEncoding(c.codeset));
    std::string out;
    renderer.frame(screen, 0, out);
    std::string text;  // the frame's characters, its sequences left out
    for (std::size_t at = 0; at < out.size(); ++at) {
      if (out[at] != '\x1b') {
        text += out[at];
        continue;
      }
      while (at < out.size() && !std::isalpha(static_cast<unsigned char>(out[at + 1]))) ++at;
      ++at;  // the final byte
    }
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.shown) << c.codeset;
  }
}

}  // namespace
