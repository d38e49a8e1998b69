// The printer writer: positions, line ends and the automatic break, seen at the sink.

#include "devices/printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
/// A sink that keeps every byte it is sent, and counts its openings and closings.
class RecordingSink : public PrinterSink {
 public:
  explicit RecordingSink(std::string& bytes, int& opens) : bytes_(bytes), opens_(opens) {}
  void open() override { ++opens_; }
  void send(std::uint8_t byte) override { bytes_.push_back(static_cast<char>(byte)); }
  void close() override {}

 private:
  std::string& bytes_;
  int& opens_;
};

struct PrintStep {
  bool line;  ///< printLine, else printText
  std::string text;
};

struct PrinterCase {
  const char* name;
  std::vector<PrintStep> steps;
  std::string sent;
};

std::string x(std::size_t count) {
  return std::string(count, 'x');
}

TEST(PrinterWriter, BytesAtTheSink) {
  const std::string spec69 = "C:\\" + x(62) + ".TXT";
  const std::string spec70 = "C:\\" + x(63) + ".TXT";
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
    std::string sent;
    int opens = 0;
    Printer printer(std::make_unique<RecordingSink>(sent, opens));
    for (const PrintStep& step : c.steps) {
      if (step.line) {
        printer.printLine(step.text);
      } else {
        printer.printText(step.text);
      }
    }
    EXPECT_EQ(sent, c.sent) << c.name;
    EXPECT_EQ(opens, 1) << c.name;
  }
}

TEST(PrinterWriter, OpenedAtTheFirstByteAndAgainAfterClose) {
  std::string sent;
  int opens = 0;
  Printer printer(std::make_unique<RecordingSink>(sent, opens));
  printer.close();
  printer.printText("");
  EXPECT_EQ(opens, 0);
  printer.printText(x(70));
  printer.close();
  EXPECT_EQ(sent, x(70)) << "nothing is sent on closing";
  printer.printLine(x(20));  // the column lives on: 20 does not fit behind 70
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(sent, x(70) + "\r\n" + x(20) + "\r\n");
}
}  // namespace
