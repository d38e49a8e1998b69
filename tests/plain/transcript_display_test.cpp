// The transcript on the screen model: every row the screen showed, once, in order, as it was
// when it left the screen, then the rows still shown at the end.
#include "console/plain/transcript_display.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/test_console.h"

namespace {

/// `count` rows of 80 characters, each naming its number ("row 7 ...."): one write of them
/// all fills the rows without a line end between them.
std::string numberedRows(int first, int count) {
  std::string text;
  for (int n = first; n < first + count; ++n) {
    std::string row = "row " + std::to_string(n) + " ";
    row.resize(Screen::columns, '.');
    text += row;
  }
  return text;
}

std::string times(int count, const std::string& piece) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

std::vector<std::string> numberedRowList(int first, int count) {
  std::vector<std::string> rows;
  const std::string text = numberedRows(first, count);
  for (std::size_t at = 0; at < text.size(); at += Screen::columns)
    rows.push_back(text.substr(at, Screen::columns));
  return rows;
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> pieces) {
  std::vector<std::string> all;
  for (const auto& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

/// A console whose display is a transcript in an anonymous file.
class Transcript {
 public:
  Transcript() : fd_(::memfd_create("transcript", MFD_CLOEXEC)), display_(fd_) {}
  ~Transcript() { ::close(fd_); }
  Console& console() { return console_; }
  int fd() const { return fd_; }
  /// The transcript so far, one string per row.
  std::vector<std::string> rows() const {
    std::string text(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
    if (::pread(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return {};
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      rows.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return rows;
  }

 private:
  int fd_;
  TranscriptDisplay display_;
  ScriptedKeys keys_;
  Console console_{display_, keys_};
};

struct TranscriptCase {
  const char* name;
  std::function<void(Transcript&)> act;  ///< the run; the end (the last frame) follows
  std::vector<std::string> rows;
};
void PrintTo(const TranscriptCase& c, std::ostream* out) {
  *out << c.name;
}

class TranscriptRows : public testing::TestWithParam<TranscriptCase> {};

TEST_P(TranscriptRows, HoldEveryRowTheScreenShowedInOrder) {
  Transcript t;
  GetParam().act(t);
  t.console().flush();
  EXPECT_EQ(t.rows(), GetParam().rows);
}

/// A frame when due, as processing draws between lines.
void frame(Transcript& t) {
  t.console().display().present(t.console().screen(), Urgency::whenDue);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranscriptRows,
    testing::Values(
        TranscriptCase{"RowsAboveTheCursorAndTheCursorRowWithText",
                       [](Transcript& t) {
                         t.console().writeText("one");
                         t.console().endLine();
                         t.console().endLine();
                         t.console().writeText("three");
                       },
                       {"one", "", "three"}},
        TranscriptCase{"AnEmptyCursorRowAtTheEndIsNoRow",
                       [](Transcript& t) {
                         t.console().writeText("one");
                         t.console().endLine();
                       },
                       {"one"}},
        // A line of 1,900 characters scrolls 24 rows, one of 32,767 characters 410, in one
        // write: every row comes out, however many one write scrolls past the top.
        TranscriptCase{"OneWriteScrollsTwentyFourRows",
                       [](Transcript& t) {
                         t.console().writeText("before");
                         t.console().endLine();
                         t.console().screen().putText(numberedRows(1, 24));
                         frame(t);
                         t.console().endLine();
                         t.console().writeText("after");
                       },
                       joined({{"before"}, numberedRowList(1, 24), {"after"}})},
        TranscriptCase{"OneWriteScrollsFourHundredAndTenRows",
                       [](Transcript& t) {
                         t.console().screen().putText(numberedRows(1, 410));
                         t.console().endLine();
                         t.console().writeText("after");
                       },
                       joined({numberedRowList(1, 410), {"after"}})},
        // Cursor home (11) in a row's text: what follows rewrites rows still on the screen;
        // they show as they were when they scrolled off, and the rows below the cursor, still
        // shown at the end, come out in their place.
        TranscriptCase{"CursorHomeRewritesRowsThatShowAsTheyLeft",
                       [](Transcript& t) {
                         for (const char* row : {"first", "second", "third"}) {
                           t.console().writeText(row);
                           t.console().endLine();
                         }
                         t.console().screen().putText("ab\x0b" "FI");
                         frame(t);
                         t.console().endLine();
                         t.console().writeText("Files closed");
                         t.console().endLine();
                       },
                       {"FIrst", "Files closed", "third", "ab"}},
        TranscriptCase{"CursorHomeThenScrollingShowsEachRowAsItLeft",
                       [](Transcript& t) {
                         for (const std::string& row : numberedRowList(1, 23)) {
                           t.console().writeText(row);
                         }
                         t.console().screen().putText("\x0bROW");
                         t.console().moveCursor(Row(24), Column(1));
                         t.console().screen().putText(numberedRows(24, 30));
                       },
                       [] {
                         std::vector<std::string> rows = numberedRowList(1, 53);
                         rows[0].replace(0, 3, "ROW");
                         return rows;
                       }()},
        // Rows of UTF-8 clusters come out as their text, a wide one once, beside rows of
        // code page 437 glyphs; rows that one write scrolls off come out whole too.
        TranscriptCase{"ClustersComeOutAsUtf8",
                       [](Transcript& t) {
                         t.console().writeUtf8Text("Caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 "
                                                   "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"
                                                   " a\xE2\x80\xAE" "b");
                         t.console().endLine();
                         t.console().writeText("Caf\x82");
                         t.console().endLine();
                         t.console().writeUtf8Text(times(100, "\xE4\xB8\xAD"));
                         t.console().writeUtf8Text("\xE6\x96\x87\xE6\x96\x87");
                         t.console().moveCursor(Row(5), Column(2));
                         t.console().writeText("x");  // over a half: the other half blanked
                       },
                       {"Caf\u00e9 \u4e2d\u6587 \U0001F468\u200D\U0001F469 a\uFFFD" "b",
                        "Caf\u00e9", times(40, "\u4e2d"), times(40, "\u4e2d"),
                        " x" + times(19, "\u4e2d") + "\u6587\u6587"}},
        TranscriptCase{"AStatusRowOfClustersComesOutAtEachChange",
                       [](Transcript& t) {
                         for (const char* text : {"\xE4\xB8\xAD", "\xE6\x96\x87", "ok"}) {
                           t.console().moveCursor(Row(25), Column(1));
                           t.console().writeUtf8Text(text);
                           frame(t);
                         }
                         t.console().moveCursor(Row(1), Column(1));
                       },
                       {"\u4e2d", "\u6587", "ok"}},
        // A wait for a key is no reason to write a row that may yet change.
        TranscriptCase{"ARowShownAtAWaitAndRewrittenLaterShowsAsItLeft",
                       [](Transcript& t) {
                         t.console().writeText("question ?");
                         t.console().endLine();
                         t.console().display().present(t.console().screen(), Urgency::now);
                         t.console().screen().putText("\x0b" "QUESTION");
                       },
                       {"QUESTION ?"}},
        // Form feed (12) clears rows 1 to 24: the rows it wipes out come out first.
        TranscriptCase{"FormFeedKeepsTheRowsItClears",
                       [](Transcript& t) {
                         t.console().writeText("one");
                         t.console().endLine();
                         t.console().writeText("two");
                         t.console().screen().putText("\x0c" "three");
                       },
                       {"one", "two", "three"}},
        TranscriptCase{"ClearingTheScreenKeepsItsRowsAndTheStatusRowOnceEach",
                       [](Transcript& t) {
                         t.console().writeText("dialog");
                         t.console().endLine();
                         t.console().clearScreen();
                         t.console().moveCursor(Row(25), Column(1));
                         t.console().writeText("status");
                         t.console().moveCursor(Row(1), Column(1));
                         frame(t);
                         t.console().screen().putText(numberedRows(1, 30));
                         frame(t);
                         t.console().endLine();
                       },
                       joined({{"dialog", "status"}, numberedRowList(1, 30)})},
        // A child program writes to the same output: the rows up to the cursor come first.
        TranscriptCase{"AChildProgramsOutputFollowsTheRowsShownBeforeIt",
                       [](Transcript& t) {
                         t.console().writeText("listing:");
                         t.console().endLine();
                         t.console().handOverConsole();
                         EXPECT_EQ(::write(t.fd(), "child\n", 6), 6);
                         t.console().takeBackConsole();
                         t.console().writeText("next");
                       },
                       {"listing:", "child", "next"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranscriptRows, AReportAfterTheLastFrameFollowsEveryRowShown) {
  Transcript t;
  t.console().screen().putText("one\ntwo\nthree\x0b" "ONE");
  t.console().flush();
  t.console().display().releaseForReport(t.console().screen());
  EXPECT_EQ(::write(t.fd(), "report\n", 7), 7);
  EXPECT_EQ(t.rows(), (std::vector<std::string>{"ONE", "two", "three", "report"}));
}

}  // namespace
