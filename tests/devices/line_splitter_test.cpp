// The line splitter on byte tables, without files: both rules, every cut of the bytes into
// two blocks and into single bytes, and the rule of a source's first bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_fixture.h"
#include "devices/line_splitter.h"

namespace {
using Lines = std::vector<std::string>;

ByteBlock blockOf(const std::string& bytes) {
  return ByteBlock(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

/// The lines the splitter gives for `blocks` arriving one after another, taken the way a
/// reader takes them: the end of the data looked for before each line.
Lines splitBlocks(LineEndRule rule, const std::vector<std::string>& blocks) {
  LineSplitter splitter(rule);
  Lines lines;
  Text line;
  bool inLine = false;
  for (const std::string& block : blocks) {
    ByteBlock rest = blockOf(block);
    while (!rest.empty()) {
      if (!inLine) {
        rest = rest.subspan(splitter.settle(rest));
        if (rest.empty()) break;
        if (rest.front() == LineSplitter::endOfDataByte) return lines;
        splitter.beginLine();
        line.clear();
        inLine = true;
      }
      const LineSplitter::Step step = splitter.split(rest, line);
      rest = rest.subspan(step.used);
      if (step.stop == LineSplitter::Stop::bytesUsedUp) continue;
      lines.push_back(line.str());
      inLine = false;
      if (step.stop == LineSplitter::Stop::dataEnded) return lines;
    }
  }
  if (inLine) lines.push_back(line.str());
  return lines;
}

struct SplitCase {
  const char* name;
  LineEndRule rule;
  std::string bytes;
  Lines lines;
};

const std::vector<SplitCase> splitCases = {
    {"Unix: LF ends each line", LineEndRule::unix, "one\ntwo\n", {"one", "two"}},
    {"Unix: last line without LF", LineEndRule::unix, "one\ntwo", {"one", "two"}},
    {"Unix: a lone LF is one empty line", LineEndRule::unix, "\n", {""}},
    {"Unix: empty lines", LineEndRule::unix, "a\n\n\nb\n", {"a", "", "", "b"}},
    {"Unix: CR is an ordinary byte", LineEndRule::unix, "a\rb\r\nc\n", {"a\rb\r", "c"}},
    {"Unix: zero bytes dropped", LineEndRule::unix, std::string("a\0b\n\0\n", 6), {"ab", ""}},
    {"Unix: byte 26 ends the data", LineEndRule::unix, "a\nb\x1a" "c\nd\n", {"a", "b"}},
    {"Unix: byte 26 right behind a line end", LineEndRule::unix, "a\n\x1a\n", {"a"}},
    {"DOS: CR LF lines", LineEndRule::dos, "one\r\ntwo\r\n", {"one", "two"}},
    {"DOS: CR alone ends a line", LineEndRule::dos, "a\rb", {"a", "b"}},
    {"DOS: CR CR LF", LineEndRule::dos, "a\r\r\nb", {"a", "", "b"}},
    {"DOS: LF stays in the line", LineEndRule::dos, "a\nb\n", {"a\nb\n"}},
    {"DOS: CR behind LFs is data", LineEndRule::dos, "a\n\n\rb\r\n", {"a\n\n\rb"}},
    {"DOS: only one CR behind LFs is data", LineEndRule::dos, "a\n\r\rb", {"a\n\r", "b"}},
    {"DOS: CR LF LF", LineEndRule::dos, "a\r\n\nb\r\n", {"a", "\nb"}},
    {"DOS: zero between LF and CR", LineEndRule::dos, std::string("a\n\0\rb", 5), {"a\n", "b"}},
    {"DOS: byte 26 behind LFs", LineEndRule::dos, "a\n\x1a\r", {"a\n"}},
};

TEST(LineSplitter, WholeBytes) {
  for (const SplitCase& c : splitCases) {
    EXPECT_EQ(splitBlocks(c.rule, {c.bytes}), c.lines) << c.name;
  }
}

// Where a block ends changes nothing: every cut into two blocks, and single bytes.
TEST(LineSplitter, AnyCutIntoBlocks) {
  for (const SplitCase& c : splitCases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      EXPECT_EQ(splitBlocks(c.rule, {c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.lines)
          << c.name << ", cut at " << cut;
    }
    std::vector<std::string> single;
    for (const char byte : c.bytes) single.emplace_back(1, byte);
    EXPECT_EQ(splitBlocks(c.rule, single), c.lines) << c.name << ", one byte per block";
  }
}

TEST(LineSplitter, LongestLineUnderBothRules) {
  for (const LineEndRule rule : {LineEndRule::dos, LineEndRule::unix}) {
    const std::string longest(Text::maxLength, 'x');
    const std::string lineEnd(lineEndOf(rule));
    EXPECT_EQ(splitBlocks(rule, {longest + lineEnd + "y"}), (Lines{longest, "y"}));
    EXPECT_EQ(raisedError([&] { splitBlocks(rule, {longest + "x" + lineEnd}); }), 5);
    // Zero bytes do not count, but a line of endless ones ends in error 5 too.
    EXPECT_EQ(splitBlocks(rule, {longest + std::string(5, '\0')}), Lines{longest});
    const std::vector<std::string> zeros(20, std::string(64 * 1024, '\0'));
    EXPECT_EQ(raisedError([&] { splitBlocks(rule, zeros); }), 5);
  }
}

/// `count` lines "x" each ended by `lineEnd`.
std::string repeated(std::size_t count, std::string_view lineEnd) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "x" + std::string(lineEnd);
  return text;
}

TEST(LineSplitter, RuleOfTheFirstBytes) {
  const struct {
    const char* name;
    std::string bytes;
    LineEndRule rule;
  } cases[] = {
      {"nothing", "", LineEndRule::dos},
      {"one LF", "\n", LineEndRule::unix},
      {"LF lines", "a\nb\n", LineEndRule::unix},
      {"CR LF lines", "a\r\nb\r\n", LineEndRule::dos},
      {"CR lines", "a\rb\r", LineEndRule::dos},
      {"no line end at all", "abc", LineEndRule::dos},
      // Carriage returns against the line feeds no carriage return precedes: Unix while they
      // are fewer than a quarter of those.
      {"one CR, two bare LFs", "a\nb\rc\n", LineEndRule::dos},
      {"one CR, four bare LFs", "a\rb\nc\nd\ne\n", LineEndRule::dos},
      {"one CR, five bare LFs", "a\rb\nc\nd\ne\nf\n", LineEndRule::unix},
      {"a stray CR before 2,000 LF lines", "x\r y\n" + repeated(2000, "\n"), LineEndRule::unix},
      {"a few CR LF lines pasted in", repeated(3, "\r\n") + repeated(100, "\n"), LineEndRule::unix},
      {"CR LF lines with a few LF lines", repeated(100, "\r\n") + repeated(3, "\n"),
       LineEndRule::dos},
      {"CR LF lines holding LFs as data", repeated(50, "\r\n") + "a\nb\nc\r\n", LineEndRule::dos},
      {"LF CR runs", repeated(50, "\n\r"), LineEndRule::dos},
      {"CR lines with LFs as data", "a\rb\nc\rd\ne\r", LineEndRule::dos},
      {"a CR behind byte 26 is no data", "a\nb\n\x1a\r\n", LineEndRule::unix},
      {"an LF behind byte 26 is no data", "a\x1a\n", LineEndRule::dos},
      {"zero bytes and LF", std::string("\0a\n", 3), LineEndRule::unix},
  };
  for (const auto& c : cases) EXPECT_EQ(lineEndsOf(blockOf(c.bytes)), c.rule) << c.name;
}
}  // namespace
