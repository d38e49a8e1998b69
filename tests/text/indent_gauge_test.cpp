// The survey's measure of the smallest indentation, line by line.

#include "text/indent_gauge.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr IndentStep N = IndentStep::notMeasured;
constexpr IndentStep M = IndentStep::measured;
constexpr IndentStep New = IndentStep::newMinimum;

// `steps` needs one entry per line, because the test compares whole vectors: a missing or extra
// entry fails the case just as a wrong one does.
struct GaugeCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<IndentStep> steps;
  int minimumIndent;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case name in place of
  // the struct's bytes.
  friend void PrintTo(const GaugeCase& c, std::ostream* os) { *os << c.name; }
};

class IndentGaugeLines : public testing::TestWithParam<GaugeCase> {};

TEST_P(IndentGaugeLines, KeepsTheSmallestIndentation) {
  const GaugeCase& c = GetParam();
  // One gauge takes all the lines of a case, so each step depends on the lines before it.
  IndentGauge gauge;
  std::vector<IndentStep> steps;
  for (const std::string& line : c.lines) steps.push_back(gauge.measure(line));
  EXPECT_EQ(steps, c.steps);
  EXPECT_EQ(gauge.minimumIndent(), Columns{c.minimumIndent});
  // An indent of 0 cannot be undercut, so the gauge must count as settled there and at no other
  // minimum.
  EXPECT_EQ(gauge.settled(), c.minimumIndent == 0);
}

// A step is `New` only when the indent is strictly below the minimum so far, which starts at 256.
// `SmallerLater` measures 6, 4 and 5: the first two lower the minimum, 5 does not. An indent of
// 300 never gets below 256 and gives `M`.
INSTANTIATE_TEST_SUITE_P(
    Files, IndentGaugeLines,
    testing::Values(GaugeCase{"NothingRead", {}, {}, 256},
                    GaugeCase{"OnlyShortLines", {"", "a", "  ", "\t\t"}, {N, N, N, N}, 256},
                    GaugeCase{"FirstCharacterVisible", {"One"}, {New}, 0},
                    GaugeCase{"AllIndentedByFour", {"    a", "    bb", "    ccc"}, {New, M, M}, 4},
                    GaugeCase{"SmallerLater", {"      x", "    yy", "     z"}, {New, New, M}, 4},
                    // A measured line with no visible character repeats the indent measured before
                    // it. The first such line measures as the starting value 0.
                    GaugeCase{"InvisibleFirstLineMeasuresZero", {"   ", "  ab"}, {New, M}, 0},
                    GaugeCase{
                        "InvisibleAfterIndented", {"  ab", "      ", "   cd"}, {New, M, M}, 2},
                    // Every leading character that is not visible counts 1, a tab included.
                    GaugeCase{"TabCountsOne", {"\tText", "\t\tMore"}, {New, M}, 1},
                    GaugeCase{"FormFeedAndSpaceCount", {"\f  Text"}, {New}, 3},
                    GaugeCase{"ShortLinesNeverMeasured", {"    long", "a", " b"}, {New, N, N}, 4},
                    GaugeCase{"FarIndentStaysAt256", {std::string(300, ' ') + "x"}, {M}, 256},
                    GaugeCase{"Indent255IsMeasured", {std::string(255, ' ') + "x"}, {New}, 255}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
