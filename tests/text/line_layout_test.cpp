// The line layout on the real screen model: the wrap report, the echo and the output text.

#include "text/line_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_console.h"
#include "base/run_error.h"

namespace {

using Lines = std::vector<std::string>;

const std::string long76 =
    "Seventy-six characters make an output line that is broken once near the edge";

class LineLayoutOnScreen : public testing::Test {
 protected:
  Text layOut(const std::string& line, std::int16_t leftMargin, std::int16_t minimumIndent = 0,
              std::int16_t prunedCount = 0) {
    return layout.layOut(screen.console, line,
                         {LineColumn{leftMargin}, Columns{minimumIndent}, 12, Columns{prunedCount}});
  }
  int colourAt(int row, int column) const {
    return screen.console.screen().cell(Row(row), Column(column)).colour;
  }

  TestConsole screen;
  LineLayout layout;
};

TEST_F(LineLayoutOnScreen, WrappedLineIsReportedThenEchoedWhole) {
  const Text output = layOut(long76, 1);
  EXPECT_EQ(output.view(), long76.substr(0, 72) + "\r\n " + long76.substr(71));
  EXPECT_EQ(screen.rows(), (Lines{"Line 12 - wrapped", long76}));
  EXPECT_EQ(colourAt(1, 1), 13);
  EXPECT_EQ(colourAt(2, 1), 3);
  EXPECT_EQ(screen.console.screen().colour(), colours::lightGrey);
}

TEST_F(LineLayoutOnScreen, EchoHasNoMarginAndItsControlsActOnTheScreen) {
  const Text output = layOut("  a\tb\x07", 5, 2);
  EXPECT_EQ(output.view(), "    a\tb\x07");
  EXPECT_EQ(screen.rows(), (Lines{"a       b"}));
  EXPECT_EQ(screen.console.screen().bellCount(), 1u);
}

TEST_F(LineLayoutOnScreen, PrunedCharactersCountAgainstTheDrop) {
  // The cleaning pass already took one tab from "\tText"; the survey measured 1.
  EXPECT_EQ(layOut("Text", 1, 1, 1).view(), "Text");
  EXPECT_EQ(layOut("  Text", 1, 3, 1).view(), "Text");
}

TEST_F(LineLayoutOnScreen, MarginZeroFailsAfterTheReportAndTheEcho) {
  try {
    layOut(long76 + "!", 0);
    FAIL() << "margin 0 was accepted";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), errors::illegalFunctionCall);
    EXPECT_EQ(error.line(), ProgramStep(600));
  }
  EXPECT_EQ(screen.rows(), (Lines{"Line 12 - wrapped", long76 + "!"}));
}

TEST_F(LineLayoutOnScreen, BuffersCarryNothingToTheNextLine) {
  EXPECT_EQ(layOut("a\fb", 1).view(), "a b");
  EXPECT_EQ(layOut(long76, 2).view(), " " + long76.substr(0, 72) + "\r\n  " + long76.substr(71));
  EXPECT_EQ(layOut("c", 1).view(), "c");
  EXPECT_EQ(layOutLine(screen.console, Text("\fd"), {LineColumn{3}, Columns{0}, 1}).view(), "   d");
}

// A UTF-8 line's echo, and the output text that is the echo itself under margin 1, have
// their form feeds as spaces however the drop cut the line: not at all, as bytes, by units,
// or through a wide space that leaves a space.
TEST(LineLayoutOfUtf8, FormFeedsAreSpacesHoweverTheDropCuts) {
  const struct {
    std::string line;
    std::int16_t minimumIndent;
    std::string output;
  } cases[] = {
      {"\xCE\xB1\f\xCE\xB2", 0, "\xCE\xB1 \xCE\xB2"},
      {"  \xCE\xB1\f", 2, "\xCE\xB1 "},
      {"\xC2\xA0\f\xCE\xB1", 1, " \xCE\xB1"},
      {"\xE3\x80\x80\f\xCE\xB1", 1, "  \xCE\xB1"},
      {"\xE3\x80\x80\xCE\xB1", 1, " \xCE\xB1"},
  };
  for (const auto& c : cases) {
    TestConsole screen;
    LineLayout layout(TextRules{TextEncoding::utf8});
    const Text output = layout.layOut(screen.console, c.line, {LineColumn{1}, Columns{c.minimumIndent}, 1});
    EXPECT_EQ(output.view(), c.output) << testing::PrintToString(c.line);
  }
}

}  // namespace
