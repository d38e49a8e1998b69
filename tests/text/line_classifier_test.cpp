// Classification of source lines and the blank-line rule of the cleaning pass.

#include "text/line_classifier.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "text/characters.h"

namespace {

// One row of the classification table: a raw line and what classifying and then pruning it must
// give. In a blank row neither controlCount nor kept is compared, so the 0 and "" there are
// fillers; "\t\f\t\x01" is listed with 0 although it holds four control characters.
struct ClassCase {
  const char* name;
  // A std::string rather than a C string, so that a line can hold NUL bytes; the NUL row passes
  // its length of 3 for the same reason.
  std::string line;
  bool blank;
  int controlCount;
  std::string kept;  // the line after pruning (unused for blank lines)
  // GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
  friend void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }
};

class ClassifyLine : public testing::TestWithParam<ClassCase> {};

TEST_P(ClassifyLine, FindsBlankAndLeadingControls) {
  const ClassCase& c = GetParam();
  const LineClass found = classifyLine(c.line);
  EXPECT_EQ(found.blank, c.blank);
  if (c.blank) return;
  EXPECT_EQ(found.controlCount, c.controlCount);
  std::string scratch;
  const PrunedLine pruned = prunedLine(c.line, found, Columns{256}, scratch);
  EXPECT_EQ(pruned.kept, c.kept);
  // Under the default rules each pruned control counts as one column, a tab included: "\t \tab"
  // loses two tabs, keeps " ab" and reports 2.
  EXPECT_EQ(pruned.columns, Columns{c.controlCount});
}

// The row names become test names, so they must be unique and free of spaces and punctuation. In
// the lines, a hex escape takes in every hex digit after it: text starting with a digit or a to f
// needs a split literal.
INSTANTIATE_TEST_SUITE_P(
    Lines, ClassifyLine,
    testing::Values(ClassCase{"Empty", "", true, 0, ""}, ClassCase{"OneSpace", " ", true, 0, ""},
                    ClassCase{"FormFeedAlone", "\f", true, 0, ""},
                    ClassCase{"FormFeedAndSpace", "\f ", true, 0, ""},
                    // A short line with a visible character is text like any other.
                    ClassCase{"SpaceThenLetter", " a", false, 0, " a"},
                    ClassCase{"TabThenLetter", "\ta", false, 1, "a"},
                    ClassCase{"FormFeedThenLetter", "\fa", false, 1, "a"},
                    ClassCase{"ThreeSpaces", "   ", true, 0, ""},
                    ClassCase{"ControlsOnly", "\t\f\t\x01", true, 0, ""},
                    ClassCase{"SpacesAndTabsOnly", " \t \t  ", true, 0, ""},
                    ClassCase{"OneLetter", "a", false, 0, "a"},
                    ClassCase{"TwoLetters", "ab", false, 0, "ab"},
                    ClassCase{"LetterThenSpace", "a ", false, 0, "a "},
                    ClassCase{"SpaceIndented", "    Text", false, 0, "    Text"},
                    ClassCase{"TwoFormFeeds", "\f\fText", false, 2, "Text"},
                    ClassCase{"TabIndented", "\tText", false, 1, "Text"},
                    // Pruning takes the controls and leaves the spaces where they stand.
                    ClassCase{"SpaceBeforeTab", " \tText", false, 1, " Text"},
                    ClassCase{"TabSpaceTab", "\t \tab", false, 2, " ab"},
                    ClassCase{"SpacesThenControls", "   \x01\x02Hello", false, 2, "   Hello"},
                    ClassCase{"ControlsThenSpaces", "\x01\x02   Hello", false, 2, "   Hello"},
                    ClassCase{"Interleaved", " \x01 \f \x02x y", false, 3, "   x y"},
                    ClassCase{"ControlsAfterVisibleStay", "x\t\f", false, 0, "x\t\f"},
                    ClassCase{"Delete127IsVisible", "\x7f  ", false, 0, "\x7f  "},
                    ClassCase{"HighByteIsVisible", "  \xe9t", false, 0, "  \xe9t"},
                    ClassCase{"NulIsControl", std::string("\0\0z", 3), false, 2, "z"},
                    ClassCase{"EscapeIsControl", "\x1b[1mX", false, 1, "[1mX"}),
    [](const auto& info) { return std::string(info.param.name); });

// One pass of the blank rule over a sequence of lines ("" blank, anything else text):
// which lines it deletes.
std::vector<bool> deletions(std::int16_t blankLimit, bool removeDoubleSpacing,
                            const std::vector<bool>& blankLines) {
  // A fresh rule for each sequence, so no run of blanks carries over from one case to the next.
  BlankRule rule(blankLimit, removeDoubleSpacing);
  std::vector<bool> deleted;
  // deletes() also advances the run, so it is called exactly once per line, in order, and for text
  // lines too, since those end the run.
  for (const bool blank : blankLines) deleted.push_back(rule.deletes(LineClass{.blank = blank}));
  return deleted;
}

// B and D are the same value, as are T and K, so the compiler can't notice a lines list swapped
// with a deleted list.
constexpr bool B = true;   // a blank line
constexpr bool T = false;  // a text line
constexpr bool D = true;   // deleted
constexpr bool K = false;  // kept

// A blank limit, the double-spacing switch, and a sequence with its expected fate. With limit 3
// and the switch on, the first blank of a run goes, the second and third stay and the rest go:
// five blanks give D, K, K, D, D.
struct RuleCase {
  const char* name;
  std::int16_t blankLimit;
  bool removeDoubleSpacing;
  std::vector<bool> lines;
  std::vector<bool> deleted;
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class BlankRuleRuns : public testing::TestWithParam<RuleCase> {};

TEST_P(BlankRuleRuns, DeletesBeyondTheLimit) {
  const RuleCase& c = GetParam();
  // Vector equality compares lengths too, so deleted needs one entry for every entry in lines.
  EXPECT_EQ(deletions(c.blankLimit, c.removeDoubleSpacing, c.lines), c.deleted);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BlankRuleRuns,
    testing::Values(
        RuleCase{"DefaultKeepsTwoOfFive", 2, false, {T, B, B, B, B, B, T}, {K, K, K, D, D, D, K}},
        RuleCase{"ZeroDeletesEveryBlank", 0, false, {B, T, B, B, T, B}, {D, K, D, D, K, D}},
        // Operator's number 2 with double-spacing removal: the limit is 3.
        RuleCase{
            "DoubleSpacedComesOutClose", 3, true, {T, B, T, B, T, B, T}, {K, D, K, D, K, D, K}},
        RuleCase{"DoubleSpacingRunOfThreeKeepsTwo", 3, true, {T, B, B, B, T}, {K, D, K, K, K}},
        // The worked example: lines 1 to 12 of One, -, Two, -, -, Three, -x5, Four.
        RuleCase{"WorkedExample",
                 3,
                 true,
                 {T, B, T, B, B, T, B, B, B, B, B, T},
                 {K, D, K, D, K, K, D, K, K, D, D, K}},
        RuleCase{"LeadingBlanksCountToo", 1, false, {B, B, T}, {K, D, K}}),
    [](const auto& info) { return std::string(info.param.name); });

// Feeds 40000 blanks, more than a signed 16-bit count can hold. A run that wrapped would turn
// negative, fall below the limit of 2 and let blanks through again.
TEST(BlankRule, RunIsHeldAtItsTopInsteadOfWrappingToKept) {
  const LineClass blank{.blank = true};
  BlankRule rule(2, false);
  EXPECT_FALSE(rule.deletes(blank));
  EXPECT_FALSE(rule.deletes(blank));
  int keptLater = 0;
  // Starts at 2 because the two kept blanks above are already counted in the run.
  for (int i = 2; i < 40000; ++i) keptLater += rule.deletes(blank) ? 0 : 1;
  EXPECT_EQ(keptLater, 0);
  EXPECT_EQ(rule.blankRun(), 32767);
  // A default LineClass is a text line: it is kept, and it brings the run from 32767 straight back
  // to 0.
  EXPECT_FALSE(rule.deletes(LineClass{}));
  EXPECT_EQ(rule.blankRun(), 0);
}

// Line numbers form one 16-bit cycle: 32767 is followed by -32768, and the count then climbs
// through -1 to 0 without skipping it.
TEST(LineNumber, WrapsFromTheTopToTheBottomOfTheRange) {
  EXPECT_EQ(nextLineNumber(0), 1);
  EXPECT_EQ(nextLineNumber(32767), -32768);
  EXPECT_EQ(nextLineNumber(-1), 0);
}

}  // namespace
