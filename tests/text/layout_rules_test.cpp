// The layout's text rules: the characters dropped, the echo, the margin and the single break.

#include "text/layout_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/run_error.h"

namespace {

// The text runs through the alphabet and holds no space, so it offers no place for a soft break
// until `withSpaceAt` makes one. Neighbouring letters differ, so a break that is off by one shows
// up in the comparison.
std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

/// `text` with a space put in at 1-based `position`.
std::string withSpaceAt(std::string text, std::size_t position) {
  // The space replaces a character, so the length stays the same. `position` must lie between 1
  // and the length.
  text[position - 1] = ' ';
  return text;
}

TEST(IndentDrop, IsTheCommonIndentLessWhatWasPruned) {
  EXPECT_EQ(indentDrop(Columns{4}, Columns{0}), Columns{4});
  EXPECT_EQ(indentDrop(Columns{1}, Columns{1}), Columns{0});  // one leading tab on every line: nothing more goes
  EXPECT_EQ(indentDrop(Columns{3}, Columns{1}), Columns{2});
  EXPECT_EQ(indentDrop(Columns{1}, Columns{2}), Columns{0});  // never below 0
  EXPECT_EQ(indentDrop(Columns{256}, Columns{0}), Columns{256});
}

// The cut counts leading characters that are not visible and ends at `drop` or at the end of the
// line, whichever comes first. Bytes 0x7f and 0xe9 count as visible and stop it at once.
TEST(IndentCut, StopsAtTheFirstVisibleCharacter) {
  const struct {
    std::string line;
    std::size_t drop;
    std::size_t cut;
  } cases[] = {
      {"      x", 4, 4}, {"    x", 4, 4}, {"  x", 4, 2},   {"}", 4, 0},
      {"12", 256, 0},    {" ", 1, 1},    {"", 3, 0},      {"\f \fx", 9, 3},
      {"\x7f", 2, 0},    {"\xe9", 2, 0},  {std::string(300, ' ') + "x", 256, 256},
  };
  for (const auto& c : cases) {
    // `PrintToString` escapes control characters, so a form feed in a failing line can be read in
    // the message.
    EXPECT_EQ(indentCut(c.line, c.drop), c.cut) << testing::PrintToString(c.line);
  }
}

struct EchoCase {
  const char* name;
  std::string line;
  std::size_t drop;
  std::string echo;
  friend void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }
};

class EchoText : public testing::TestWithParam<EchoCase> {};

TEST_P(EchoText, DropsAndTurnsFormFeedsToSpaces) {
  const EchoCase& c = GetParam();
  // Declared outside the call so that it is still alive when the returned echo is compared.
  std::string scratch;
  EXPECT_EQ(echoText(c.line, c.drop, scratch), c.echo);
}

// Here the drop is a plain count that does not stop at visible characters: "abc" with a drop of
// 256 becomes empty, whereas `indentCut` gives 0 for a line that starts with a visible character.
INSTANTIATE_TEST_SUITE_P(
    Lines, EchoText,
    testing::Values(EchoCase{"Unchanged", "Text", 0, "Text"},
                    EchoCase{"FormFeedsInTheMiddle", "a\fb\f\fc\f", 0, "a b  c "},
                    EchoCase{"SixSpacesLessFour", "      x", 4, "  x"},
                    EchoCase{"BlankMarkerKept", " ", 0, " "},
                    EchoCase{"BlankMarkerEmptied", " ", 1, ""},
                    EchoCase{"DropPastTheEnd", "abc", 256, ""},
                    // Form feeds inside the dropped part count as characters too.
                    EchoCase{"FormFeedDropped", "\f\fab\fc", 2, "ab c"},
                    EchoCase{"OtherControlsStay", "a\tb\x07", 0, "a\tb\x07"}),
    [](const auto& info) { return std::string(info.param.name); });

// `output` is written in the form with "\r\n"; the test derives the Unix form from it.
struct ComposeCase {
  const char* name;
  std::string echo;
  std::int16_t leftMargin;
  std::string output;
  friend void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.name; }
};

class ComposeOutput : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeOutput, PutsTheMarginAndBreaksOnce) {
  const ComposeCase& c = GetParam();
  // Starting with old text proves that `composeOutput` replaces the buffer's content and does not
  // append to it.
  std::string out = "left over from the line before";
  const std::size_t joint = composeOutput(c.echo, LineColumn{c.leftMargin}, out);
  EXPECT_EQ(out, c.output);
  // The joint is the offset of the "\r". For an unbroken line `find` gives `npos`, so the returned
  // value must equal that too.
  EXPECT_EQ(joint, c.output.find("\r\n"));
  // For a Unix file the joint is a line feed alone and nothing else changes.
  unixForm(out, joint);
  std::string unix = c.output;
  // Erasing one character at the joint removes the "\r" and leaves the "\n". Without the check,
  // `erase` would throw for an unbroken line, as the position lies past the end.
  if (joint != layout::noJoint) unix.erase(joint, 1);
  EXPECT_EQ(out, unix);
}

const std::string line75 = letters(75);
const std::string line76 = letters(76);
const std::string line80 = letters(80);
// Margin 5 puts 4 spaces in front, so position 68 of the text becomes position 72 of the output
// line.
const std::string spaced80 = withSpaceAt(letters(80), 68);  // margin 5: the space at 72
const std::string spaced200 = withSpaceAt(letters(200), 72);

// An output line of 75 characters stays whole; one of 76 is broken. The first space at positions
// 70 to 76 ends the first part and is repeated in the second, after as many spaces as the margin's
// number. With no such space, the first part is 75 characters and a "-", and the second starts
// with those margin spaces and another "-". With margin 2, 75 letters fill 76 positions: a space
// and 74 letters, "-", the joint, two spaces, "-" and the last letter.
INSTANTIATE_TEST_SUITE_P(
    Lines, ComposeOutput,
    testing::Values(
        ComposeCase{"MarginOne", "Text", 1, "Text"},
        ComposeCase{"MarginTen", "Text", 10, "         Text"},
        ComposeCase{"BlankMarkerMarginOne", " ", 1, " "},
        ComposeCase{"BlankMarkerMarginTen", " ", 10, std::string(10, ' ')},
        ComposeCase{"EmptiedMarkerMarginOne", "", 1, ""},
        ComposeCase{"EmptiedMarkerMarginTen", "", 10, std::string(9, ' ')},
        ComposeCase{"EndColumn76NotBroken", line75, 1, line75},
        ComposeCase{"EndColumn77HardBreak", line76, 1,
                    line76.substr(0, 75) + "-\r\n -" + line76.substr(75)},
        ComposeCase{"EndColumn77ByMargin", line75, 2,
                    " " + line75.substr(0, 74) + "-\r\n  -" + line75.substr(74)},
        ComposeCase{"SpaceAtSeventy", withSpaceAt(line76, 70), 1,
                    line76.substr(0, 69) + " \r\n  " + line76.substr(70)},
        // Spaces before position 70 are not break spaces.
        ComposeCase{"OnlySpacesBeforeSeventy", withSpaceAt(line76, 69), 1,
                    withSpaceAt(line76, 69).substr(0, 75) + "-\r\n -" + line76.substr(75)},
        ComposeCase{"MarginFiveSpaceAt72", spaced80, 5,
                    "    " + spaced80.substr(0, 68) + "\r\n     " + spaced80.substr(67)},
        ComposeCase{"BrokenOnceOnly", spaced200, 1,
                    spaced200.substr(0, 72) + "\r\n " + spaced200.substr(71)},
        ComposeCase{
            "FirstSpaceFromSeventyWins", withSpaceAt(withSpaceAt(line76, 74), 71), 1,
            line76.substr(0, 70) + " \r\n  " + line76.substr(71, 2) + " " + line76.substr(74)},
        // The soft break's window ends at position 76: a first part of 76 characters at most.
        ComposeCase{"SpaceAtSeventySix", withSpaceAt(line80, 76), 1,
                    line80.substr(0, 75) + " \r\n  " + line80.substr(76)},
        ComposeCase{"SpaceAtSeventySevenHardBreak", withSpaceAt(line80, 77), 1,
                    line80.substr(0, 75) + "-\r\n -" + line80.substr(75, 1) + " " +
                        line80.substr(77)},
        ComposeCase{"FarSpaceHardBreak", withSpaceAt(letters(160), 151), 1,
                    letters(75) + "-\r\n -" + withSpaceAt(letters(160), 151).substr(75)},
        // The window is counted on the output line, margin included.
        ComposeCase{"MarginTenWindowEnd", withSpaceAt(line80, 67), 10,
                    std::string(9, ' ') + line80.substr(0, 66) + " \r\n" +
                        std::string(11, ' ') + line80.substr(67)},
        ComposeCase{"MarginTenPastWindow", withSpaceAt(line80, 68), 10,
                    std::string(9, ' ') + line80.substr(0, 66) + "-\r\n" +
                        std::string(10, ' ') + "-" + withSpaceAt(line80, 68).substr(66)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComposeOutput, BrokenPartsHaveTheirStatedLengths) {
  std::string out;
  composeOutput(spaced80, LineColumn{5}, out);
  const std::size_t joint = out.find("\r\n");
  EXPECT_EQ(joint, 72u);
  // The 2 skips the "\r\n". What remains is 5 margin spaces, the repeated break space and the 12
  // letters after position 68.
  EXPECT_EQ(out.size() - joint - 2, 5u + 1 + 12);
  composeOutput(spaced200, LineColumn{1}, out);
  // One margin space, the repeated break space and the 128 letters after position 72 make 130.
  EXPECT_EQ(out.size() - out.find("\r\n") - 2, 130u);
}

// `programLine` tells the failing stage: 600 before any break, 603 at a soft break, 606 at a hard
// break.
struct FailureCase {
  const char* name;
  std::string echo;
  std::int16_t leftMargin;
  int programLine;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class ComposeFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ComposeFailure, IsIllegalFunctionCallAtItsLine) {
  const FailureCase& c = GetParam();
  std::string out;
  try {
    composeOutput(c.echo, LineColumn{c.leftMargin}, out);
    // Reached only if `composeOutput` returns normally, so a case that raises nothing cannot pass
    // unnoticed.
    FAIL() << "no error raised";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), errors::illegalFunctionCall);
    EXPECT_EQ(error.line(), ProgramStep(c.programLine));
  }
}

// The limit is 32767 characters, checked at each stage. With margin 2, 32767 letters already need
// 32768 and fail at 600. 32766 letters just fit there, but the soft break adds 5 more and fails at
// 603. Margin 0 fails even for an empty line.
INSTANTIATE_TEST_SUITE_P(
    Lines, ComposeFailure,
    testing::Values(FailureCase{"MarginZero", "Text", 0, 600},
                    FailureCase{"MarginZeroEmptyLine", "", 0, 600},
                    FailureCase{"MarginZeroLongLine", letters(90), 0, 600},
                    FailureCase{"MarginPastLongestText", letters(32767), 2, 600},
                    FailureCase{"SpaceBreakPastLongestText", withSpaceAt(letters(32766), 72), 2,
                                603},
                    FailureCase{"HardBreakPastLongestText", letters(32766), 1, 606}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComposeOutput, BreakingAllPartsStaysWithinTheLongestText) {
  // Every part adds its joint and marks: a text that fits broken once may not fit broken
  // until all parts fit, and that is the same error at the hard break's line.
  const TextRules rules{};
  std::string out;
  std::vector<std::size_t> joints;
  // Broken once, the text has 32005 characters and still fits, so this call must succeed; the
  // error is expected from `breakContinuations` alone.
  const std::size_t joint = composeOutput(letters(32000), LineColumn{1}, out);
  try {
    breakContinuations(out, joint, LineColumn{1}, rules, joints);
    FAIL() << "no error raised";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), errors::illegalFunctionCall);
    EXPECT_EQ(error.line(), ProgramStep(606));
  }
  // 400 parts of 75 letters, 399 joints of 5 bytes: 31,995 bytes.
  const std::size_t fits = composeOutput(letters(75 + 399 * 73), LineColumn{1}, out);
  // It goes on from the single break, whose joint it is given. `joints` is reused after the failed
  // call, so the count below also requires that nothing of that call is left in it.
  breakContinuations(out, fits, LineColumn{1}, rules, joints);
  EXPECT_EQ(joints.size(), 399u);
  // The first part holds 75 letters, each later one 73 beside its margin space and leading "-".
  // That is 29,202 letters, and 399 joints of 5 characters bring the result to 31,197.
  EXPECT_EQ(out.size(), 75u + 399 * (73 + 5));
}

// This is the exact upper edge for a hard break at margin 1: one more letter would need 32768
// characters.
TEST(ComposeOutput, LongestTextStillFits) {
  std::string out;
  composeOutput(letters(32762), LineColumn{1}, out);  // 32762 + "-\r\n" + " -" = 32767
  EXPECT_EQ(out.size(), 32767u);
}

}  // namespace
