// The text rules where a character is not one byte of one column: UTF-8 clusters of display
// columns, and tabs measured to their stops. Classification, the survey's measure, the drop,
// both breaks; the breaking rule against a plain model on random lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/grapheme.h"
#include "base/line_breaks.h"
#include "console/screen.h"
#include "text/indent_gauge.h"
#include "text/layout_rules.h"
#include "text/line_classifier.h"

namespace {
constexpr TextRules utf8{TextEncoding::utf8, Columns{0}};

TextRules tabs(TextEncoding encoding, int stops) {
  return TextRules{encoding, Columns{stops}};
}

std::string times(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

std::string printable(const std::string& text) {
  return testing::PrintToString(text);
}

/// The output text of `echo` behind `margin` under `rules`, CR LF at a break.
std::string laidOut(const std::string& echo, int margin, const TextRules& rules) {
  const LineMeasure measure = measureLine(echo, LineColumn{margin}, rules);
  std::string out;
  composeOutput(echo, LineColumn{margin}, measure, out);
  return out;
}

// ---- classification and pruning -------------------------------------------------------

struct ClassCase {
  std::string line;
  TextRules rules;
  bool blank;
  int controls;
  std::string kept;  // after pruning
  int prunedColumns;
};

TEST(MeasuredText, ClassifiesByUnits) {
  const ClassCase cases[] = {
      {"\xC2\xA0\xC2\xA0\xC2\xA0", utf8, true, 0, "", 0},          // no-break spaces only
      {"\xE3\x80\x80\xE2\x80\x8B\xE2\x80\x83", utf8, true, 0, "", 0},  // ideographic, zero-width, em
      {" \xC3\xA9", utf8, false, 0, " \xC3\xA9", 0},  // 2 clusters, the second visible: text
      {"\xC2\xA0x", utf8, false, 0, "\xC2\xA0x", 0},
      {"\t\xC3\xA9", utf8, false, 1, "\xC3\xA9", 1},
      {"  \xC3\xA9", utf8, false, 0, "  \xC3\xA9", 0},
      {"\xC3\xA9t\xC3\xA9", utf8, false, 0, "\xC3\xA9t\xC3\xA9", 0},
      {"\xC2\x85\xC2\x9FText", utf8, false, 2, "Text", 2},         // C1 controls are pruned
      {"\xE3\x80\x80\x01Text", utf8, false, 1, "\xE3\x80\x80Text", 1},  // the space stays
      {"\x01\xC2\xA0\xC2\x85\xE2\x80\x8Bx", utf8, false, 2, "\xC2\xA0\xE2\x80\x8Bx", 2},
      {"\xE2\x80\x8B\xE2\x80\x8Bx", utf8, false, 0, "\xE2\x80\x8B\xE2\x80\x8Bx", 0},
      {"\xFFxy", utf8, false, 0, "\xFFxy", 0},                     // an invalid byte shows
      {"\x01\xCC\x81y", utf8, false, 1, "\xCC\x81y", 1},           // a mark alone is visible
      {"  \xCC\x81", utf8, false, 0, "  \xCC\x81", 0},  // a mark on a space shows
      {"\xC2\xA0\xC2\xA0", utf8, true, 0, "", 0},
      {"   \xE4\xB8\xAD", utf8, false, 0, "   \xE4\xB8\xAD", 0},
      // Under tab stops a tab is a space: neither counted nor pruned.
      {"\t\tText", tabs(TextEncoding::cp437, 4), false, 0, "\t\tText", 0},
      {"\t\x01Text", tabs(TextEncoding::cp437, 4), false, 1, "\tText", 1},
      {"\t\t", tabs(TextEncoding::utf8, 8), true, 0, "", 0},
      {"\x82\x82\x82", tabs(TextEncoding::cp437, 8), false, 0, "\x82\x82\x82", 0},
  };
  for (const ClassCase& c : cases) {
    const LineClass found = classifyLine(c.line, c.rules);
    EXPECT_EQ(found.blank, c.blank) << printable(c.line);
    if (c.blank) continue;
    EXPECT_EQ(found.controlCount, c.controls) << printable(c.line);
    std::string scratch;
    const PrunedLine pruned = prunedLine(c.line, found, c.rules, Columns{256}, scratch);
    EXPECT_EQ(std::string(pruned.kept), c.kept) << printable(c.line);
    EXPECT_EQ(pruned.columns, Columns{c.prunedColumns}) << printable(c.line);
  }
}

// ---- the survey's measure -------------------------------------------------------------

TEST(MeasuredText, SurveyMeasuresColumnsBeforeTheFirstVisibleUnit) {
  const struct {
    std::string line;
    TextRules rules;
    IndentStep step;
    int indent;  // the smallest so far, from 256
  } cases[] = {
      {"\xE3\x80\x80\xE3\x80\x80" "ab", utf8, IndentStep::newMinimum, 4},  // U+3000 counts 2
      {"\xC2\xA0\xC2\xA0\xC2\xA0x", utf8, IndentStep::newMinimum, 3},
      {"\xEF\xBB\xBF  x", utf8, IndentStep::newMinimum, 2},             // a mark inside counts 0
      {" \xC3\xA9", utf8, IndentStep::notMeasured, 256},                // 2 clusters
      {"e\xCC\x81\xCC\x81", utf8, IndentStep::notMeasured, 256},        // 1 cluster of 5 bytes
      {"\xC3\xA9\xC3\xA9\xC3\xA9", utf8, IndentStep::newMinimum, 0},
      {"   \xCC\x81x", utf8, IndentStep::newMinimum, 2},                // the last space bears a mark
      {"  \xC2\xA0\xCC\x81x", utf8, IndentStep::newMinimum, 2},         // so does a no-break space
      {"  \xC2\xA0\xE4\xB8\xAD", utf8, IndentStep::newMinimum, 3},
      {"    \xE4\xB8\xAD", utf8, IndentStep::newMinimum, 4},
      {" \xE2\x80\x8Bx", utf8, IndentStep::newMinimum, 1},             // zero-width: no column
      {"  \t x", tabs(TextEncoding::utf8, 4), IndentStep::newMinimum, 5},
      {"\t\tx", tabs(TextEncoding::cp437, 4), IndentStep::newMinimum, 8},
      {"  \tx", tabs(TextEncoding::cp437, 8), IndentStep::newMinimum, 8},
      {"\x01\tx", tabs(TextEncoding::utf8, 3), IndentStep::newMinimum, 3},
  };
  for (const auto& c : cases) {
    IndentGauge gauge(c.rules);
    EXPECT_EQ(gauge.measure(c.line), c.step) << printable(c.line);
    EXPECT_EQ(gauge.minimumIndent(), Columns{c.indent}) << printable(c.line);
  }
}

// Runs of spaces of every length up to past two words of eight bytes, before what may follow
// them: the first visible unit stands behind all of them and what the table adds, or behind
// all but the last where a mark joins that one.
TEST(MeasuredText, LeadingUnitsPassRunsOfSpacesOfEveryLength) {
  const struct {
    std::string after;
    bool visible;
    std::size_t bytes;  // in front of the visible unit, besides the spaces
    int units;          // the same in units
    bool joins;         // the visible unit takes the last space in
  } follows[] = {
      {"", false, 0, 0, false},
      {"x", true, 0, 0, false},
      {"\xE4\xB8\xAD", true, 0, 0, false},
      {"\xCC\x81x", true, 0, 0, true},     // a mark
      {"\xC2\xA0x", true, 2, 1, false},    // a no-break space
      {"\x01x", true, 1, 1, false},         // a control
  };
  for (const auto& f : follows) {
    for (std::size_t spaces = 0; spaces <= 20; ++spaces) {
      const std::string line = std::string(spaces, ' ') + f.after;
      const std::size_t joined = f.joins && spaces > 0 ? 1 : 0;
      const LeadingUnits leading = leadingUnits(line, utf8);
      EXPECT_EQ(leading.visible, f.visible) << printable(line);
      EXPECT_EQ(leading.bytes, spaces - joined + f.bytes) << printable(line);
      EXPECT_EQ(leading.units, static_cast<int>(spaces - joined) + f.units) << printable(line);
    }
  }
}

// ---- the drop -------------------------------------------------------------------------

TEST(MeasuredText, DropRemovesWholeUnitsWorthTheColumns) {
  const struct {
    std::string line;
    int drop;
    TextRules rules;
    std::string echo;
  } cases[] = {
      {"\xE3\x80\x80\xE3\x80\x80x", 2, utf8, "\xE3\x80\x80x"},
      {"\xE3\x80\x80x", 1, utf8, " x"},                 // the column left of a split space
      {"\xE3\x80\x80\xE3\x80\x80x", 3, utf8, " x"},
      {"\xC2\xA0\xC2\xA0x", 2, utf8, "x"},
      {"\xC2\xA0" "e\xCC\x81x", 1, utf8, "e\xCC\x81x"},  // the mark stays on its letter
      {"ab\xC3\xA9", 5, utf8, "ab\xC3\xA9"},  // a line no longer than the drop keeps its text
      {"  ab", 5, utf8, "ab"},                       // the cut ends at the first visible unit
      {"\xE3\x80\x80\xC2\xA0x", 9, utf8, "x"},
      {"\xC3\xA9\f\xC3\xA9", 0, utf8, "\xC3\xA9 \xC3\xA9"},
      {"    x\f", 4, utf8, "x "},
      // After ASCII the cut falls as the bytes do unless the next character leans on it.
      {"  \xCE\xB1x", 2, utf8, "\xCE\xB1x"},
      {"  \xCC\x81x", 2, utf8, " \xCC\x81x"},  // a space with a mark on it shows: it stays
      {"  \xE2\x80\x8Dx", 2, utf8, "x"},      // so does a joiner
      {"  \xF0\x9F\x8F\xBDx", 2, utf8, " \xF0\x9F\x8F\xBDx"},  // and one with a skin tone
      {"  \xFFx", 2, utf8, "\xFFx"},
      // Under tab stops the indentation left is written as spaces.
      {"  \tMixed", 4, tabs(TextEncoding::cp437, 8), "    Mixed"},
      {"    Four", 4, tabs(TextEncoding::cp437, 8), "Four"},
      {"\tx", 16, tabs(TextEncoding::cp437, 8), "x"},
      {"\t\tx", 4, tabs(TextEncoding::utf8, 4), "    x"},
      {"\t x\ty", 8, tabs(TextEncoding::cp437, 8), " x\ty"},  // a tab inside the line stays
      {"\t\tx", 0, tabs(TextEncoding::cp437, 2), "    x"},
  };
  for (const auto& c : cases) {
    std::string scratch;
    EXPECT_EQ(std::string(echoText(c.line, Columns{c.drop}, c.rules, scratch)), c.echo)
        << printable(c.line) << " less " << c.drop;
  }
}

// ---- both breaks ----------------------------------------------------------------------

const std::string e = "\xC3\xA9";                   // 2 bytes, 1 column
const std::string han = "\xE4\xB8\xAD";             // 3 bytes, 2 columns
const std::string grin = "\xF0\x9F\x98\x80";        // 4 bytes, 2 columns
const std::string acute = "e\xCC\x81";              // a letter and a combining mark
const std::string coder = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB";  // ZWJ sequence
const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // with a skin tone
const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";   // two regional indicators
const std::string nbsp = "\xC2\xA0";

/// The hard break's two parts behind `margin`.
std::string hard(int margin, const std::string& first, const std::string& rest) {
  const std::string pad(static_cast<std::size_t>(margin - 1), ' ');
  return pad + first + "-\r\n" + pad + " -" + rest;
}

/// The two parts of a break between wide characters behind `margin`: no mark, the
/// continuation behind one space more than the margin.
std::string between(int margin, const std::string& first, const std::string& rest) {
  const std::string pad(static_cast<std::size_t>(margin - 1), ' ');
  return pad + first + "\r\n" + pad + "  " + rest;
}

/// A UTF-8 line behind its margin and its output text.
struct BreakCase {
  const char* name;
  std::string echo;
  int margin;
  std::string output;
};

template <std::size_t count>
void expectLaidOut(const BreakCase (&cases)[count]) {
  for (const BreakCase& c : cases) {
    EXPECT_EQ(printable(laidOut(c.echo, c.margin, utf8)), printable(c.output)) << c.name;
  }
}

TEST(MeasuredText, BreaksByColumnsNeverInsideACluster) {
  const BreakCase cases[] = {
      {"75 columns of 2-byte letters stay whole", times(e, 75), 1, times(e, 75)},
      {"76 columns break after 75", times(e, 76), 1, hard(1, times(e, 75), e)},
      {"74 columns of CJK stay whole", times(han, 37), 1, times(han, 37)},
      {"76 columns of CJK: the 38th straddles 75 and 76", times(han, 38), 1,
       between(1, times(han, 37), han)},
      {"a wide character across 75 and 76 goes on", std::string(74, 'x') + han + "yy", 1,
       between(1, std::string(74, 'x'), han + "yy")},
      {"a wide character ending at 75 stays", std::string(73, 'x') + han + "yy", 1,
       between(1, std::string(73, 'x') + han, "yy")},
      {"margin 20: columns 20 to 75", times(e, 57), 20, hard(20, times(e, 56), e)},
      {"margin 20: 56 columns stay whole", times(e, 56), 20, std::string(19, ' ') + times(e, 56)},
      {"emoji", times(grin, 40), 1, between(1, times(grin, 37), times(grin, 3))},
      {"combining marks", "x" + times(acute, 80), 1,
       hard(1, "x" + times(acute, 74), times(acute, 6))},
      {"ZWJ sequences", times(coder, 39), 1, between(1, times(coder, 37), times(coder, 2))},
      {"skin tones", times(thumb, 39), 1, between(1, times(thumb, 37), times(thumb, 2))},
      {"flags", times(flag, 39), 1, between(1, times(flag, 37), times(flag, 2))},
      {"a mark cut off by a control never begins the continuation",
       std::string(74, 'x') + "\x01\xCC\x81yy", 1, hard(1, std::string(74, 'x'), "\x01\xCC\x81yy")},
      {"invalid bytes are one column each", std::string(74, 'x') + "\xFF\xFE" + "y", 1,
       hard(1, std::string(74, 'x') + "\xFF", "\xFEy")},
      {"a space at column 70 breaks", times(e, 69) + " " + times(e, 10), 1,
       times(e, 69) + " \r\n  " + times(e, 10)},
      {"a space at column 69 does not", times(e, 68) + " " + times(e, 11), 1,
       hard(1, times(e, 68) + " " + times(e, 6), times(e, 5))},
      {"a no-break space never breaks", times(e, 69) + nbsp + times(e, 10), 1,
       hard(1, times(e, 69) + nbsp + times(e, 5), times(e, 5))},
      {"the space after CJK at column 71", times(han, 35) + " " + times(han, 5), 1,
       times(han, 35) + " \r\n  " + times(han, 5)},
      {"a space that a mark follows is no break", times(han, 35) + " \xCC\x81yy zz", 1,
       times(han, 35) + " \xCC\x81yy \r\n  zz"},
      // The window ends at display column 76, however the columns are made.
      {"a space at column 76 breaks", times(e, 75) + " " + times(e, 10), 1,
       times(e, 75) + " \r\n  " + times(e, 10)},
      {"a space at column 77 does not", times(e, 76) + " " + times(e, 10), 1,
       hard(1, times(e, 75), e + " " + times(e, 10))},
      {"a space after CJK at column 77 does not", times(han, 38) + " " + times(han, 5), 1,
       between(1, times(han, 37), han + " " + times(han, 5))},
      {"a first space at column 151 does not", times(e, 150) + " tail", 1,
       hard(1, times(e, 75), times(e, 75) + " tail")},
      {"soft break behind margin 20", times(e, 50) + " " + times(e, 20), 20,
       std::string(19, ' ') + times(e, 50) + " \r\n" + std::string(21, ' ') + times(e, 20)},
  };
  expectLaidOut(cases);
}

TEST(MeasuredText, BreaksWhereReadersOfEachScriptBreak) {
  const std::string a = "\xE3\x81\x82";         // あ
  const std::string smallI = "\xE3\x81\x83";    // ぃ, a small kana
  const std::string longMark = "\xE3\x83\xBC";  // ー, the prolonged sound mark
  const std::string open = "\xE3\x80\x8C";      // 「
  const std::string close = "\xE3\x80\x8D";     // 」
  const std::string stop = "\xE3\x80\x82";      // 。
  const std::string comma = "\xEF\xBC\x8C";     // ，
  const std::string ga = "\xEA\xB0\x80";        // 가
  const std::string light = "\xE2\x98\x9D\xF0\x9F\x8F\xBB";  // ☝🏻, on a base of one column
  const std::string heart = "\xE2\x9D\xA4\xEF\xB8\x8F";       // ❤️
  const std::string runner = "\xE2\x9B\xB9\xE2\x80\x8D\xE2\x99\x80";  // ⛹‍♀
  const std::string x73(73, 'x');
  const std::string x74(74, 'x');
  const BreakCase cases[] = {
      {"Chinese: after the 37th of 38", times(han, 38), 1, between(1, times(han, 37), han)},
      {"Chinese: never before a fullwidth comma", times(han, 37) + comma + times(han, 3), 1,
       between(1, times(han, 36), han + comma + times(han, 3))},
      {"Chinese: after the comma", times(han, 36) + comma + times(han, 3), 1,
       between(1, times(han, 36) + comma, times(han, 3))},
      {"Chinese behind margin 5: columns 5 to 74", times(han, 36), 5,
       between(5, times(han, 35), han)},
      {"Japanese: never before a small kana", times(a, 37) + smallI + a, 1,
       between(1, times(a, 36), a + smallI + a)},
      {"Japanese: never before a closing bracket", times(a, 37) + close + a, 1,
       between(1, times(a, 36), a + close + a)},
      {"Japanese: never before a full stop", times(a, 37) + stop + a, 1,
       between(1, times(a, 36), a + stop + a)},
      {"Japanese: never after an opening bracket", times(a, 36) + open + times(a, 3), 1,
       between(1, times(a, 36), open + times(a, 3))},
      {"Japanese: no place allowed, the hard break as ever", times(a, 34) + times(longMark, 6), 1,
       hard(1, times(a, 34) + times(longMark, 3), times(longMark, 3))},
      {"the hard break moved back to where it is allowed",
       std::string(69, 'a') + "-bc" + times(longMark, 3), 1,
       hard(1, std::string(69, 'a') + "-", "bc" + times(longMark, 3))},
      {"Korean: at the space", times(ga, 35) + " " + times(ga, 5), 1,
       times(ga, 35) + " \r\n  " + times(ga, 5)},
      {"Korean without a space: between syllables", times(ga, 38), 1,
       between(1, times(ga, 37), ga)},
      // Letters alone keep the hard break, a hyphen or slash among them too.
      {"English: a hyphen gives no break", std::string(69, 'a') + "-" + std::string(10, 'b'), 1,
       hard(1, std::string(69, 'a') + "-" + std::string(5, 'b'), std::string(5, 'b'))},
      {"Greek: a slash gives no break", times("\xCE\xB1", 70) + "/" + times("\xCE\xB2", 9), 1,
       hard(1, times("\xCE\xB1", 70) + "/" + times("\xCE\xB2", 4), times("\xCE\xB2", 5))},
      // Emoji sequences of two columns at columns 74 to 76.
      {"a skin tone at 74 and 75", x73 + light + "yy", 1, between(1, x73 + light, "yy")},
      {"a skin tone at 75 and 76 goes on", x74 + light + "yy", 1, between(1, x74, light + "yy")},
      {"a presentation sequence at 75 and 76", x74 + heart + "yy", 1,
       between(1, x74, heart + "yy")},
      {"a ZWJ sequence at 74 and 75", x73 + runner + han, 1, between(1, x73 + runner, han)},
      // ♀ at its end is of the letters' break class: the letters after it stay with it.
      {"a ZWJ sequence before letters", x73 + runner + "yy", 1, between(1, x73, runner + "yy")},
      {"a ZWJ sequence at 76 and 77", std::string(75, 'x') + runner, 1,
       between(1, std::string(75, 'x'), runner)},
  };
  expectLaidOut(cases);
}

/// The output text of `echo` behind `margin`, broken until every part fits.
std::string laidOutAll(const std::string& echo, int margin, const TextRules& rules) {
  const LineColumn leftMargin{margin};
  std::string out;
  const std::size_t joint = composeOutput(echo, leftMargin, measureLine(echo, leftMargin, rules), out);
  std::vector<std::size_t> joints;
  if (joint != layout::noJoint) breakContinuations(out, joint, leftMargin, rules, joints);
  return out;
}

TEST(MeasuredText, BreakingAllBreaksEveryPartByTheSameRules) {
  const std::string words14 = times("abcd ", 14);
  const std::string x73(73, 'x');
  const std::string hardJoint = "-\r\n -";
  const std::string wideJoint = "\r\n  ";
  // 400 columns of each kind: each continuation's text at column 3, the next break where the
  // rules put it in a line of its own.
  EXPECT_EQ(laidOutAll(times("abcd ", 80), 1, utf8),
            words14 + times(wideJoint + words14, 4) + wideJoint + times("abcd ", 10));
  for (const TextRules& rules : {utf8, tabs(TextEncoding::cp437, 0)}) {
    EXPECT_EQ(laidOutAll(std::string(400, 'x'), 1, rules),
              std::string(75, 'x') + times(hardJoint + x73, 4) + hardJoint + std::string(33, 'x'));
  }
  EXPECT_EQ(laidOutAll(times(han, 200), 1, utf8),
            times(han, 37) + times(wideJoint + times(han, 36), 4) + wideJoint + times(han, 19));
  // Behind margin 5: the first part from column 5, every continuation's text from column 7.
  EXPECT_EQ(printable(laidOutAll(times(han, 100), 5, utf8)),
            printable("    " + times(han, 35) + "\r\n      " + times(han, 34) + "\r\n      " +
                      times(han, 31)));
  // A line that fits after one break is broken once, as without.
  EXPECT_EQ(laidOutAll(times(han, 60), 1, utf8), laidOut(times(han, 60), 1, utf8));
}

TEST(MeasuredText, TabsCountToTheirStopsAndBreakLikeSpaces) {
  const TextRules eight = tabs(TextEncoding::cp437, 8);
  // 60 letters, a tab from column 61 to 64, 12 letters: 76 columns from 73 bytes.
  const std::string wide = std::string(60, 'a') + "\t" + std::string(12, 'b');
  EXPECT_EQ(laidOut(wide, 1, eight),
            hard(1, std::string(60, 'a') + "\t" + std::string(11, 'b'), "b"));
  const std::string narrow = std::string(60, 'a') + "\t" + std::string(11, 'b');
  EXPECT_EQ(laidOut(narrow, 1, eight), narrow);
  // A tab at columns 70 to 76 is a break opportunity; the continuation starts with it.
  const std::string late = std::string(70, 'a') + "\t" + std::string(10, 'b');
  EXPECT_EQ(laidOut(late, 1, eight), std::string(70, 'a') + "\t\r\n \t" + std::string(10, 'b'));
  const std::string tooLate = std::string(76, 'a') + "\t" + std::string(10, 'b');
  EXPECT_EQ(laidOut(tooLate, 1, eight),
            hard(1, std::string(75, 'a'), "a\t" + std::string(10, 'b')));
}

TEST(MeasuredText, EveryOffsetOfMultiByteCharactersBreaksBetweenThem) {
  // Letters and marks take the hard break; wide characters, between which a line may be
  // broken, the break without marks, at the same place.
  const struct {
    std::string piece;
    std::string_view joint;
  } pieces[] = {{e, "-\r\n -"}, {han, "\r\n  "}, {grin, "\r\n  "}, {acute, "-\r\n -"},
                {coder, "\r\n  "}};
  for (const auto& [piece, jointText] : pieces) {
    for (std::size_t lead = 0; lead < 8; ++lead) {
      const std::string echo = std::string(lead, 'x') + times(piece, 80);
      const std::string out = laidOut(echo, 1, utf8);
      const std::size_t joint = out.find(jointText);
      ASSERT_NE(joint, std::string::npos) << printable(echo);
      const std::string first = out.substr(0, joint);
      EXPECT_EQ(first + out.substr(joint + jointText.size()), echo) << printable(echo);
      EXPECT_LE(widthOf(first), Columns{75});
      EXPECT_GT(widthOf(first + piece), Columns{75}) << "the longest run of whole clusters";
    }
  }
}

// ---- the breaking rule against a plain model --------------------------------------------

struct Cluster {
  std::string bytes;
  int width;
};

std::vector<Cluster> clustersOf(std::string_view text, const TextRules& rules, int margin) {
  std::vector<Cluster> clusters;
  LineColumn column{margin};
  for (std::size_t at = 0; at < text.size();) {
    const Grapheme g = unitAt(text, at, column, rules);
    clusters.push_back({std::string(text.substr(at, g.bytes)), g.width.value});
    column += g.width;
    at += g.bytes;
  }
  return clusters;
}

/// The rule, written plainly over a list of clusters.
std::string modelOutput(const std::string& echo, int margin, const TextRules& rules) {
  const std::vector<Cluster> clusters = clustersOf(echo, rules, margin);
  const std::string pad(static_cast<std::size_t>(margin - 1), ' ');
  int width = 0;
  for (const Cluster& c : clusters) width += c.width;
  if (width + margin < 77) return pad + echo;
  std::string before;
  int column = margin;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const std::string& b = clusters[i].bytes;
    before += b;
    if (column >= 70 && column <= 76 && (b == " " || (b == "\t" && rules.tabsStop()))) {
      std::string rest;
      for (std::size_t j = i + 1; j < clusters.size(); ++j) rest += clusters[j].bytes;
      return pad + before + "\r\n" + pad + " " + b + rest;
    }
    column += clusters[i].width;
  }
  std::size_t cut = 0;
  column = margin;
  while (cut < clusters.size() && column + clusters[cut].width - 1 <= 75) {
    column += clusters[cut].width;
    ++cut;
  }
  if (cut > 0 && cut < clusters.size() && leansOnPrevious(clusters[cut].bytes)) --cut;
  const auto partsAt = [&](std::size_t at, auto join) {
    std::string first;
    std::string rest;
    for (std::size_t i = 0; i < clusters.size(); ++i) (i < at ? first : rest) += clusters[i].bytes;
    return join(margin, first, rest);
  };
  if (rules.encoding != TextEncoding::utf8) return partsAt(cut, hard);
  // Between wide characters: the last place from column 70 to 75 where the library allows a
  // break and a cluster of two columns stands on one side; else the hard break, moved back to
  // the last place from column 70 on that the library allows where a wide one stands by it.
  const std::vector<std::size_t> allowed = line_breaks::opportunities(echo);
  std::vector<std::size_t> ends(1, 0);  // the offset after each cluster
  std::vector<int> lastColumns(1, margin - 1);
  for (const Cluster& c : clusters) {
    ends.push_back(ends.back() + c.bytes.size());
    lastColumns.push_back(lastColumns.back() + c.width);
  }
  const auto wideBy = [&](std::size_t k) {
    return (k > 0 && clusters[k - 1].width == 2) || (k < clusters.size() && clusters[k].width == 2);
  };
  std::size_t fallback = 0;
  for (std::size_t k = cut; k > 0 && lastColumns[k] >= 70; --k) {
    if (lastColumns[k] > 75 || std::ranges::find(allowed, ends[k]) == allowed.end()) continue;
    if (wideBy(k)) return partsAt(k, between);
    if (fallback == 0) fallback = k;
  }
  return partsAt(fallback != 0 && wideBy(cut) ? fallback : cut, hard);
}

/// A piece of a line of narrow characters (ASCII, Latin, Greek, Cyrillic: a column each),
/// long stretches of which a walk passes many bytes at a time; now and then one of `others`,
/// where such a stretch ends.
template <std::size_t count>
std::string narrowPiece(std::mt19937& random, const std::string (&others)[count]) {
  const std::string narrow[] = {"a", "a", " ", e, "\xCE\xB1", "\xCF\x89", "\xD0\xB6", "\x7F"};
  if (random() % 25 == 0) return others[random() % count];
  return narrow[random() % std::size(narrow)];
}

/// A piece of a line of wide characters (Chinese: two columns each, under several leads), long
/// stretches of which a walk passes many at a time; now and then a narrow one of the same
/// leads (U+4DC0), punctuation or one of `others`, where such a stretch ends.
template <std::size_t count>
std::string widePiece(std::mt19937& random, const std::string (&others)[count]) {
  const std::string wide[] = {han, han, "\xE6\x96\x87", "\xE9\xBE\x8D", "\xE5\x9C\x8B"};
  const std::string breaks[] = {"\xE4\xB7\x80", "\xE3\x80\x82", "\xEF\xBC\x8C", "a", " "};
  if (random() % 40 == 0) return others[random() % count];
  if (random() % 12 == 0) return breaks[random() % std::size(breaks)];
  return wide[random() % std::size(wide)];
}

/// Whether `text` is well-formed UTF-8 throughout.
bool wellFormed(std::string_view text) {
  while (!text.empty()) {
    const CodePoint c = firstCodePoint(text);
    if (c.bytes == 0) return false;
    text.remove_prefix(c.bytes);
  }
  return true;
}

TEST(MeasuredText, BreakingFollowsThePlainModelOnRandomLines) {
  // Pieces that lines are made of: letters of every length, marks, emoji sequences, flags and
  // lone regional indicators, spaces of several kinds, tabs, controls, invalid bytes.
  const std::string pieces[] = {
      "a", "a", "a", " ", " ", e, han, grin, acute, "\xCC\x81", coder, thumb, flag,
      "\xF0\x9F\x87\xA9", nbsp, "\xE3\x80\x80", "\t", "\x01", "\xFF", "\xE2\x80\x8B",
      "\xE2\x80\x8D", "\xF0\x9F\x8F\xBD",
  };
  // Every other line is of plain characters only (letters, wide ones, spaces of one and two
  // columns), as most lines of most scripts are, which are measured without the cluster rules.
  const std::string plainPieces[] = {"a", " ", " ", e, han, nbsp, "\xE3\x80\x80", "\xCE\xB1"};
  std::mt19937 random(20261225);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> plainPiece(0, std::size(plainPieces) - 1);
  std::uniform_int_distribution<std::size_t> length(0, 90);
  std::uniform_int_distribution<int> margin(1, 20);
  const TextRules ruleSets[] = {utf8, tabs(TextEncoding::utf8, 4), tabs(TextEncoding::cp437, 8)};
  for (int round = 0; round < 20000; ++round) {
    std::string echo;
    for (std::size_t n = length(random); n > 0; --n) {
      echo += round % 4 == 0   ? pieces[piece(random)]
              : round % 4 == 1 ? plainPieces[plainPiece(random)]
              : round % 4 == 2 ? narrowPiece(random, pieces)
                               : widePiece(random, pieces);
    }
    const int m = margin(random);
    for (const TextRules& rules : ruleSets) {
      const std::string out = laidOut(echo, m, rules);
      ASSERT_EQ(printable(out), printable(modelOutput(echo, m, rules)))
          << printable(echo) << " margin " << m;
      if (rules.encoding != TextEncoding::utf8 || !wellFormed(echo)) continue;
      // Each part is well-formed, and the source's clusters come out whole and in order.
      const std::size_t joint = out.find("\r\n");
      if (joint == std::string::npos) continue;
      ASSERT_TRUE(wellFormed(out.substr(0, joint)) && wellFormed(out.substr(joint + 2)));
    }
  }
}

// The rows counted on the measure's walk against the screen's own count, and the breaks of
// that walk (which runs to the end) against those of the walk that stops once they are
// settled, on random lines without control bytes: clusters of every kind the screen shows
// otherwise than the cluster rules measure them (format characters, ignorable ones, C1
// controls, invalid bytes) among letters, wide characters and emoji.
TEST(MeasuredText, RowsCountedOnTheWayMatchTheScreen) {
  const std::string pieces[] = {
      "a", " ", e, han, grin, acute, "\xCC\x81", coder, thumb, flag, "\xF0\x9F\x87\xA9", nbsp,
      "\xE3\x80\x80", "\xFF", "\xE2\x80\x8B", "\xE2\x80\x8D", "\xC2\xAD", "\xE2\x80\x8E",
      "\xE2\x81\xA6", "\xD8\x80", "\xE2\x80\xA8", "\xC2\x85", "\xE2\x9D\xA4\xEF\xB8\x8F",
      "#\xEF\xB8\x8F", "\xCE\xB1", "\xEF\xBF\xBF", "\xF3\xA0\x80\x81", "\xEE\x80\x80",
  };
  // And every other line of plain characters only, wide ones among them.
  const std::string plainPieces[] = {"a", " ", e, han, nbsp, "\xE3\x80\x80", "\xCE\xB1"};
  std::mt19937 random(20261226);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> plainPiece(0, std::size(plainPieces) - 1);
  std::uniform_int_distribution<std::size_t> length(0, 200);
  std::uniform_int_distribution<int> margin(1, 20);
  for (int round = 0; round < 20000; ++round) {
    std::string echo;
    for (std::size_t n = length(random); n > 0; --n) {
      echo += round % 4 == 0   ? pieces[piece(random)]
              : round % 4 == 1 ? plainPieces[plainPiece(random)]
              : round % 4 == 2 ? narrowPiece(random, pieces)
                               : widePiece(random, pieces);
    }
    const int m = margin(random);
    const LineMeasure counted = measureLine(echo, LineColumn{m}, utf8, CellRows::count);
    const LineMeasure settled = measureLine(echo, LineColumn{m}, utf8);
    ASSERT_EQ(counted.softBreak, settled.softBreak) << printable(echo) << " margin " << m;
    ASSERT_EQ(counted.hardBreak, settled.hardBreak) << printable(echo) << " margin " << m;
    ASSERT_EQ(counted.endColumn >= layout::wrapColumn, settled.endColumn >= layout::wrapColumn)
        << printable(echo) << " margin " << m;
    if (counted.cellRows == 0) continue;  // measured without a walk
    ASSERT_EQ(counted.cellRows, Screen::rowsOfUtf8(echo)) << printable(echo) << " margin " << m;
  }
}
}  // namespace
