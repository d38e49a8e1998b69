// The printer writer: positions, line ends and the automatic break, seen at the sink.

#include "devices/printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
/// A sink that keeps every byte it is sent, and counts its openings and closings.
class RecordingSink : public PrinterSink {
 public:
  // The printer owns the sink, so the bytes and the count live with the caller, who can read them
  // while the printer is still in use. Both must outlive the sink.
  explicit RecordingSink(std::string& bytes, int& opens) : bytes_(bytes), opens_(opens) {}
  void open() override { ++opens_; }
  void send(std::uint8_t byte) override { bytes_.push_back(static_cast<char>(byte)); }
  void close() override {}

 private:
  std::string& bytes_;
  int& opens_;
};

// One call on the printer. A case is a list of them because the column carries over from one call
// to the next.
struct PrintStep {
  bool line;  ///< printLine, else printText
  std::string text;
};

// Steps and the exact bytes they must produce, including each CR LF the printer adds by itself.
struct PrinterCase {
  const char* name;
  std::vector<PrintStep> steps;
  std::string sent;
};

std::string x(std::size_t count) {
  return std::string(count, 'x');
}

/// What the sink receives for `steps` under `encoding` and `tabs`; its openings into `opens`.
std::string sentFor(const std::vector<PrintStep>& steps, TextEncoding encoding, Columns tabs,
                    int& opens) {
  // Declared before the printer, so it is destroyed after the sink that refers to it.
  std::string sent;
  Printer printer(std::make_unique<RecordingSink>(sent, opens));
  // Set before the first step, so that the whole case is counted under one encoding and one tab
  // rule.
  printer.setRules(encoding, tabs);
  for (const PrintStep& step : steps) {
    if (step.line) {
      printer.printLine(step.text);
    } else {
      printer.printText(step.text);
    }
  }
  return sent;
}

TEST(PrinterWriter, BytesAtTheSink) {
  // "Filespec:  " takes 11 positions. With 69 characters behind it the line is exactly 80 and
  // fits; with 70 it would be 81, so the name moves to the next line.
  const std::string spec69 = "C:\\" + x(62) + ".TXT";
  const std::string spec70 = "C:\\" + x(63) + ".TXT";
  // The break is sent as soon as position 80 is filled, not when an 81st character comes, so
  // printLine's own CR LF then leaves an empty line. A CR goes out as CR LF, and an LF behind it
  // is still sent, which gives "\r\n\n". The fit check counts differently from the break: 79 x and
  // two control bytes make 81 and do not fit, though control bytes take no position.
  const PrinterCase cases[] = {
      {"100 printable bytes", {{true, x(100)}}, x(80) + "\r\n" + x(20) + "\r\n"},
      {"exactly 80: an empty printer line follows", {{true, x(80)}}, x(80) + "\r\n\r\n"},
      {"tab occupies no position", {{true, "\t" + x(80)}}, "\t" + x(80) + "\r\n\r\n"},
      {"backspace gives a position back", {{true, "ab\b" + x(79)}}, "ab\b" + x(79) + "\r\n\r\n"},
      {"backspace at column 0 takes nothing", {{true, "\b" + x(80)}}, "\b" + x(80) + "\r\n\r\n"},
      {"embedded CR LF", {{true, "ab\r\ncd"}}, "ab\r\n\ncd\r\n"},
      {"count starts again after the CR", {{true, "ab\r" + x(80)}}, "ab\r\n" + x(80) + "\r\n\r\n"},
      {"LF alone keeps the count",
       {{true, x(50) + "\n" + x(40)}},
       x(50) + "\n" + x(30) + "\r\n" + x(10) + "\r\n"},
      {"heading, 69 characters fill the line",
       {{false, "Filespec:  "}, {true, spec69}, {true, " "}},
       "Filespec:  " + spec69 + "\r\n\r\n \r\n"},
      {"heading, 70 characters go to the next line",
       {{false, "Filespec:  "}, {true, spec70}, {true, " "}},
       "Filespec:  \r\n" + spec70 + "\r\n \r\n"},
      {"printText leaves the line open", {{false, "ab"}, {false, "cd"}, {true, "e"}}, "abcde\r\n"},
      {"no fit check at column 0, even over 255",
       {{true, x(256)}},
       x(80) + "\r\n" + x(80) + "\r\n" + x(80) + "\r\n" + x(16) + "\r\n"},
      {"over 255 never fits",
       {{false, "a"}, {true, x(256)}},
       "a\r\n" + x(80) + "\r\n" + x(80) + "\r\n" + x(80) + "\r\n" + x(16) + "\r\n"},
      {"the fit check counts bytes, not positions",
       {{false, x(79)}, {true, "\x01\x02"}},
       x(79) + "\r\n\x01\x02\r\n"},
      {"a text that fits exactly", {{false, x(79)}, {true, "\x01"}}, x(79) + "\x01\r\n"},
      {"high bytes occupy positions",
       {{true, std::string(81, '\xdb')}},
       std::string(80, '\xdb') + "\r\n\xdb\r\n"},
      {"empty line", {{true, ""}}, "\r\n"},
  };
  for (const PrinterCase& c : cases) {
    // sentFor only adds to the count, so it starts at zero for each case.
    int opens = 0;
    // Zero columns means no tab stops: a tab is sent but moves no position.
    EXPECT_EQ(sentFor(c.steps, TextEncoding::cp437, Columns{0}, opens), c.sent) << c.name;
    // However many steps a case has, they share one opening, since nothing closes the sink between
    // them.
    EXPECT_EQ(opens, 1) << c.name;
  }
}

// In UTF-8 a position is a column, and the automatic break never falls inside a cluster; under
// tab stops a tab takes the positions to its stop.
TEST(PrinterWriter, ColumnsOfUtf8AndTabStops) {
  // The three samples separate bytes from columns: alpha is 2 bytes in 1 column, han 3 bytes in 2
  // columns, and acute an "e" with a combining accent, 3 bytes in 1 column.
  const std::string alpha = "\xCE\xB1";
  const std::string han = "\xE4\xB8\xAD";
  const std::string acute = "e\xCC\x81";
  const auto times = [](const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
  };
  // One x and 39 wide characters reach column 79; the next would end at 81, so the break comes one
  // column early. Behind 70 x, ten alphas are 20 bytes but 10 columns, so they fit exactly. With
  // stops every 8 columns a leading tab leaves room for 72 x, and ten tabs fill the line.
  const struct {
    const char* name;
    TextEncoding encoding;
    int tabs;
    std::vector<PrintStep> steps;
    std::string sent;
  } cases[] = {
      {"Greek: 100 letters are 80 and 20", TextEncoding::utf8, 0, {{true, times(alpha, 100)}},
       times(alpha, 80) + "\r\n" + times(alpha, 20) + "\r\n"},
      {"CJK: 40 fill the line", TextEncoding::utf8, 0, {{true, times(han, 41)}},
       times(han, 40) + "\r\n" + han + "\r\n"},
      {"a wide character that would pass column 80 goes on", TextEncoding::utf8, 0,
       {{true, "x" + times(han, 40)}}, "x" + times(han, 39) + "\r\n" + han + "\r\n"},
      {"marks stay on their letters", TextEncoding::utf8, 0, {{true, times(acute, 81)}},
       times(acute, 80) + "\r\n" + acute + "\r\n"},
      {"zero-width characters take no position", TextEncoding::utf8, 0,
       {{true, x(79) + "\xE2\x80\x8B" + "y"}}, x(79) + "\xE2\x80\x8By\r\n\r\n"},
      {"the fit check counts columns", TextEncoding::utf8, 0,
       {{false, x(70)}, {true, times(alpha, 10)}}, x(70) + times(alpha, 10) + "\r\n\r\n"},
      {"a tab counts to its stop", TextEncoding::cp437, 8, {{true, "\t" + x(73)}},
       "\t" + x(72) + "\r\n" + x(1) + "\r\n"},
      {"tabs to column 80 end the line", TextEncoding::utf8, 8, {{true, times("\t", 10) + "x"}},
       times("\t", 10) + "\r\nx\r\n"},
  };
  for (const auto& c : cases) {
    int opens = 0;
    // Both sides are compared in the form GoogleTest prints, where control bytes such as CR and LF
    // show as escapes.
    EXPECT_EQ(testing::PrintToString(sentFor(c.steps, c.encoding, Columns{c.tabs}, opens)),
              testing::PrintToString(c.sent))
        << c.name;
  }
}

TEST(PrinterWriter, OpenedAtTheFirstByteAndAgainAfterClose) {
  std::string sent;
  int opens = 0;
  Printer printer(std::make_unique<RecordingSink>(sent, opens));
  // Closing a printer that has sent nothing, and then printing an empty text, must not open the
  // sink: only a byte to send does.
  printer.close();
  printer.printText("");
  EXPECT_EQ(opens, 0);
  printer.printText(x(70));
  printer.close();
  EXPECT_EQ(sent, x(70)) << "nothing is sent on closing";
  printer.printLine(x(20));  // the column lives on: 20 does not fit behind 70
  EXPECT_EQ(opens, 2);
  // 70 and 20 make 90 positions, so the CR LF that ends the old line is the first thing sent after
  // the second opening. Had close reset the column, the two texts would stand on one line.
  EXPECT_EQ(sent, x(70) + "\r\n" + x(20) + "\r\n");
}
}  // namespace
