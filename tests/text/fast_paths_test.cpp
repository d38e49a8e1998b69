// The pass and the survey on their fast paths give what they give line by line: lines read
// ahead on a thread of their own against a pipe read line by line, looks at the keys now and
// then against a look at every line, rows no frame could show left unbuilt, and the rows a
// transcript gets of them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../support/one_processor.h"
#include "base/run_error.h"
#include "console/plain/transcript_display.h"
#include "text/line_preparer.h"
#include "text/lines_ahead.h"
#include "text_stages.h"

namespace {

// ---- The pass on a file read ahead, and on a pipe read line by line ----

/// Every row the screen showed, as it left the screen (scrolled off or cleared), then the
/// rows still shown: each cell's character and colour.
class RowLog : public RowSink {
 public:
  void rowScrollingOff(const Screen& screen) override { keep(screen, 1); }
  void areaClearing(const Screen& screen) override {
    for (int r = 1; r <= Screen::scrollRows; ++r) keep(screen, r);
  }
  Lines all(const Screen& screen) {
    for (int r = 1; r <= Screen::rows; ++r) keep(screen, r);
    return rows_;
  }

 private:
  void keep(const Screen& screen, int row) {
    std::string cells;
    for (int c = 1; c <= Screen::columns; ++c) {
      const Cell cell = screen.cell(Row(row), Column(c));
      cells += {static_cast<char>(cell.code), static_cast<char>(cell.colour)};
    }
    rows_.push_back(cells);
  }
  Lines rows_;
};

/// Some thousands of lines of every kind the pass treats apart: indented, pruned, blank and
/// blank runs, form feeds, tabs, codes that move the cursor or ring, long lines broken at a
/// space or hard, the longest `longest` bytes; with `failing`, a line of 32,767 bytes near the
/// end, too long to break; with `utf8`, words and long lines of characters of two and three
/// bytes, of one column and of two, with combining marks and no-break spaces among them.
std::string variedSource(unsigned seed, std::size_t longest, bool failing, bool utf8 = false) {
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return static_cast<std::size_t>(random() % static_cast<unsigned>(n)); };
  std::vector<std::string> words{"text", "a", "margin", "cleaned", "\f", "\t"};
  std::vector<std::string> letters{"x"};
  if (utf8) {
    words.insert(words.end(), {"caf\u00e9", "\u4e2d\u6587", "n\u0303o", "\u00a0",
                               "\u03bb\u03cc\u03b3\u03bf\u03c2"});
    letters.insert(letters.end(), {"\u00e9", "\u4e2d", "e\u0301"});
  }
  const auto run = [&](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += letters[pick(static_cast<int>(letters.size()))];
    return text;
  };
  std::string source;
  for (int line = 0; line < 3000; ++line) {
    std::string text(pick(6), ' ');
    // An ideographic space (two columns) that the indentation drop may cut in two.
    if (utf8 && pick(8) == 0) text = " \u3000" + text;
    switch (pick(40)) {
      case 0: break;  // blank, or spaces only
      case 1: text = "\x01\x02" + text + "pruned"; break;
      case 2: text += run(70 + pick(60)); break;
      case 3: text += "\x1c\x1d\x07\x0bmoved"; break;
      case 4: text += std::string(longest - text.size(), 'L'); break;
      default:
        for (std::size_t w = pick(20); w > 0; --w) {
          text += words[pick(static_cast<int>(words.size()))] + " ";
        }
    }
    if (failing && line == 2900) text = std::string(Text::maxLength, 'F');
    source += text + "\r\n";
  }
  return source;
}

/// What one pass left: the error it ended with, every screen row, the destination's bytes
/// and the printer's.
struct PassTrace {
  int error = 0;
  int errorLine = 0;
  Lines rows;
  std::string destination;
  std::string printed;
  friend bool operator==(const PassTrace&, const PassTrace&) = default;
};

/// Puts `source` where the pass reads it: in a regular file, or in a pipe that the thread
/// returned feeds (join it after the pass).
std::thread putSource(const std::string& source, bool throughPipe) {
  fs::remove(sourceFile);
  if (!throughPipe) {
    writeBytes(sourceFile, source);
    return std::thread();
  }
  // A pass that ends early leaves the rest unread: the feeder's write then just fails.
  ::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(::mkfifo(sourceFile, 0600), 0);
  return std::thread([&source] { writeBytes(sourceFile, source); });
}

/// Runs the pass on `source`, written to a regular file or fed through a pipe.
PassTrace tracePass(const std::string& source, bool throughPipe, const PassSettings& options,
                    std::int16_t minimumIndent, std::int16_t leftMargin) {
  fs::remove(outputFile);
  fs::remove(printerName);
  std::thread feeder = putSource(source, throughPipe);
  TestConsole screen;
  RowLog log;
  screen.console.screen().setRowSink(&log);
  Devices devices{{}, Printer(printerSinkFromEnvironment())};
  PassTrace trace;
  try {
    runCleaningPass(screen.console, devices, options, Columns{minimumIndent},
                    LineColumn{leftMargin});
  } catch (const RunError& error) {
    trace.error = error.number().value;
    trace.errorLine = error.line().value;
  }
  devices.closeAllFiles();
  if (feeder.joinable()) feeder.join();
  trace.rows = log.all(screen.console.screen());
  trace.destination = readBytes(outputFile);
  trace.printed = readBytes(printerName);
  return trace;
}

// Read ahead from a file (on all the processors, where lines measured in columns are laid
// out on threads of their own; on two, where the pass lays out half the batches itself; on
// one, where the reading thread does all), the pass shows and writes what it does reading a
// pipe line by line.
TEST_F(TextStages, LinesPreparedAheadShowAndWriteAsLinesReadOneByOne) {
  struct Options {
    std::int16_t blankLimit;
    bool removeDoubleSpacing;
    bool printLines;
    LineEndRule lineEnds;
    std::int16_t minimumIndent;
    std::int16_t leftMargin;
    TextRules rules;
  };
  constexpr TextRules utf8{TextEncoding::utf8};
  const std::vector<Options> table{
      {2, false, false, LineEndRule::dos, 0, 1, {}},
      {0, true, true, LineEndRule::dos, 3, 4, {}},
      {1, true, false, LineEndRule::unix, 1, 20, {}},
      {5, false, true, LineEndRule::unix, 2, 1, {}},
      {2, false, false, LineEndRule::dos, 0, 1, utf8},
      {1, true, true, LineEndRule::unix, 2, 4, utf8},
      {0, false, false, LineEndRule::dos, 1, 20, utf8},
      {2, false, false, LineEndRule::unix, 0, 1, TextRules{TextEncoding::utf8, Columns{4}}},
  };
  unsigned seed = 1;
  for (const Options& o : table) {
    // The printer takes a call per byte: its runs get no lines of tens of thousands.
    const std::size_t longest = o.printLines ? 2000 : Text::maxLength - 100;
    const bool failing = seed % 2 == 0;
    std::string source =
        variedSource(seed, longest, failing, o.rules.encoding == TextEncoding::utf8);
    ++seed;
    if (o.lineEnds == LineEndRule::unix) source = lfForm(source);
    PassSettings options = passOptions(o.blankLimit, o.removeDoubleSpacing);
    options.printLines = o.printLines;
    options.lineEnds = o.lineEnds;
    options.rules = o.rules;
    const PassTrace byLine = tracePass(source, true, options, o.minimumIndent, o.leftMargin);
    const PassTrace ahead = tracePass(source, false, options, o.minimumIndent, o.leftMargin);
    EXPECT_GT(ahead.rows.size(), 3000u);
    EXPECT_EQ(ahead.error, failing ? 5 : 0);
    EXPECT_TRUE(ahead == byLine) << "seed " << seed - 1;
    for (const int processors : {1, 2}) {
      PassTrace aheadOnFew;
      onProcessors(processors, [&] {
        aheadOnFew = tracePass(source, false, options, o.minimumIndent, o.leftMargin);
      });
      EXPECT_TRUE(aheadOnFew == byLine) << "seed " << seed - 1 << ", on " << processors;
    }
  }
}

// ---- Rows no frame could show are not built ----

/// The screen as a frame would show it: every cell, the cursor and the scroll count.
std::string screenState(const Screen& screen) {
  std::string state;
  for (int r = 1; r <= Screen::rows; ++r) {
    for (int c = 1; c <= Screen::columns; ++c) {
      const Cell cell = screen.cell(Row(r), Column(c));
      state += {static_cast<char>(cell.code), static_cast<char>(cell.colour)};
    }
  }
  const CellPosition cursor = screen.visibleCursor();
  return state + std::to_string(cursor.row.value) + "," + std::to_string(cursor.column.value) +
         "," + std::to_string(screen.scrollCount()) + "," + std::to_string(screen.bellCount());
}

/// A display that keeps the state of the screen at every call that could draw a frame; with
/// `dueEvery` above 1, as a terminal between its frames, only every dueEvery-th look at it
/// draws one, and the screen may lag behind in between.
class FrameLog : public SilentDisplay {
 public:
  explicit FrameLog(int dueEvery = 1) : dueEvery_(dueEvery) {}
  void present(const Screen& screen, Urgency) override { frames.push_back(screenState(screen)); }
  bool frameDue() const override { return ++looks_ % dueEvery_ == 0; }
  std::vector<std::string> frames;

 private:
  int dueEvery_;
  mutable int looks_ = 0;
};

/// Keys that nobody types, looked at on every call or, as a terminal's are, now and then.
class NoKeys : public ScriptedKeys {
 public:
  explicit NoKeys(bool batched) : batched_(batched) {}
  bool pollsMayBeBatched() const override { return batched_; }

 private:
  bool batched_;
};

/// The frames of a pass over `source` (a regular file), its final screen and its output.
struct FramedPass {
  std::vector<std::string> frames;
  std::string finalScreen;
  std::string destination;
};

/// The pass on `source` through a pipe, line by line, with every poll a look: a frame after
/// every line, each a state the screen stood in; or in a regular file, the lines prepared
/// ahead, with `batchedLooks` as a terminal looks now and then, after `typed`.
FramedPass framePass(const std::string& source, bool throughPipe, bool batchedLooks,
                     const PassSettings& options, std::int16_t leftMargin,
                     const std::string& typed = "", int framesDueEvery = 1) {
  fs::remove(outputFile);
  std::thread feeder = putSource(source, throughPipe);
  FrameLog display(framesDueEvery);
  NoKeys keys(batchedLooks);
  keys.type(typed);
  Console console(display, keys);
  console.moveCursor(Row(Screen::scrollRows), Column(1));  // as after the run's questions
  Devices devices{{}, Printer(printerSinkFromEnvironment())};
  try {
    runCleaningPass(console, devices, options, Columns{1}, LineColumn{leftMargin});
  } catch (const RunError&) {
  }
  devices.closeAllFiles();
  if (feeder.joinable()) feeder.join();
  return FramedPass{display.frames, screenState(console.screen()), readBytes(outputFile)};
}

TEST_F(TextStages, EveryFrameShowsTheScreenAsItStoodAfterSomeLine) {
  // Looked at on every line, the pass shows the screen after each line in turn; looked at now
  // and then (while lines come fast), every frame must be one of those, in the same order,
  // and so must the end.
  // So too when frames are due only now and then, the screen lagging behind between them,
  // through a pipe (every line a batch of its own) or read ahead.
  for (const bool failing : {false, true}) {
    const std::string source = variedSource(7, 500, failing);
    const PassSettings options = passOptions(2, false);
    const FramedPass everyLine = framePass(source, true, false, options, 3);
    EXPECT_GT(everyLine.frames.size(), 2900u);
    const struct {
      bool throughPipe;
      int framesDueEvery;
    } ways[] = {{false, 1}, {false, 5}, {false, 1000000}, {true, 5}};
    for (const auto& way : ways) {
      const FramedPass nowAndThen =
          framePass(source, way.throughPipe, true, options, 3, "", way.framesDueEvery);
      const std::string name = "every " + std::to_string(way.framesDueEvery) +
                               (way.throughPipe ? "th frame, through a pipe" : "th frame");
      EXPECT_EQ(nowAndThen.finalScreen, everyLine.finalScreen) << name;
      EXPECT_EQ(nowAndThen.destination, everyLine.destination) << name;
      std::size_t at = 0;
      for (const std::string& frame : nowAndThen.frames) {
        while (at < everyLine.frames.size() && everyLine.frames[at] != frame) ++at;
        ASSERT_LT(at, everyLine.frames.size()) << name << ": a frame no line left";
      }
    }
  }
}

// ---- The transcript of rows that scroll off unseen ----

/// The transcript of the pass over `source`: through a pipe, line by line, every line shown
/// on the screen; or in a regular file, the lines prepared ahead and looked at now and then,
/// the rows of those that scroll off unseen handed to the transcript as text.
std::string transcriptOfPass(const std::string& source, bool throughPipe,
                             const PassSettings& options, std::int16_t leftMargin) {
  fs::remove(outputFile);
  std::thread feeder = putSource(source, throughPipe);
  const int fd = ::memfd_create("transcript", MFD_CLOEXEC);
  {
    TranscriptDisplay display(fd);
    NoKeys keys(!throughPipe);
    Console console(display, keys);
    console.moveCursor(Row(Screen::scrollRows), Column(1));  // as after the run's questions
    Devices devices{{}, Printer(printerSinkFromEnvironment())};
    try {
      runCleaningPass(console, devices, options, Columns{1}, LineColumn{leftMargin});
    } catch (const RunError&) {
    }
    devices.closeAllFiles();
    console.flush();
  }
  if (feeder.joinable()) feeder.join();
  std::string text(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(::pread(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  ::close(fd);
  return text;
}

TEST_F(TextStages, RowsThatScrollOffUnseenComeOutInTheTranscriptAsIfShown) {
  // Every kind of line the varied source holds, numbers past 32,767 (shown negative), and
  // echoes with code page 437 letters and the glyphs of control codes, which are no ASCII.
  // Lines with codes that act on the screen (tabs, cursor moves) stay few: rows pass unseen
  // only between such lines, from row 24 on.
  std::string source;
  for (unsigned copy = 0; copy < 12; ++copy) {
    const std::string lines = variedSource(copy, 300, false);
    for (std::size_t at = 0, end; at < lines.size(); at = end + 2) {
      end = lines.find("\r\n", at);
      const std::string line = lines.substr(at, end - at);
      const bool acts = line.find_first_of("\t\x07\x0b\x1c\x1d") != std::string::npos;
      if (!acts || at % 50 == 0) source += line + "\r\n";
    }
  }
  for (int n = 0; n < 200; ++n) source += " caf\x82 \xb0\xb1\xb2 a\x01z " + std::string(n, 'x') + "\r\n";
  for (auto lines = std::count(source.begin(), source.end(), '\n'); lines < 33000; ++lines) {
    source += lines % 2 == 0 ? " short\r\n" : "\r\n";  // blank lines get reports
  }
  const struct {
    std::int16_t blankLimit;
    bool removeDoubleSpacing;
    std::int16_t leftMargin;
    bool failing;
  } table[] = {{2, false, 1, false}, {0, true, 7, false}, {1, false, 20, true}};
  for (const auto& c : table) {
    const std::string text = c.failing ? source + variedSource(99, 300, true) : source;
    const PassSettings options = passOptions(c.blankLimit, c.removeDoubleSpacing);
    const std::string ahead = transcriptOfPass(text, false, options, c.leftMargin);
    const std::string byLine = transcriptOfPass(text, true, options, c.leftMargin);
    EXPECT_NE(byLine.find("\nLine-3"), std::string::npos);  // numbers past 32,767
    EXPECT_NE(byLine.find("caf\u00e9 \u2591\u2592\u2593 a\u263az"), std::string::npos);
    EXPECT_TRUE(ahead == byLine) << "margin " << c.leftMargin << ": " << ahead.size() << " bytes against "
                                 << byLine.size();
  }
}

TEST_F(TextStages, RowsOfUtf8EchoesComeOutInTheTranscriptAsTheirText) {
  // Lines beyond ASCII among plain ones, long enough to wrap on the screen: whatever path the
  // pass takes, the transcript holds the clusters as they came, never their bytes as glyphs.
  std::string source;
  for (int n = 0; n < 3000; ++n) {
    source += n % 3 == 0 ? "    plain " + std::to_string(n) + "\r\n"
                         : "    Caf\u00e9 " + std::to_string(n) + " \u4e2d\u6587 " +
                               std::string(n % 7 == 0 ? 70 : 5, 'x') + "\r\n";
  }
  PassSettings options = passOptions(2, false);
  options.rules.encoding = TextEncoding::utf8;
  const std::string ahead = transcriptOfPass(source, false, options, 1);
  const std::string byLine = transcriptOfPass(source, true, options, 1);
  EXPECT_NE(byLine.find("Caf\u00e9 2999 \u4e2d\u6587"), std::string::npos);
  EXPECT_EQ(ahead.find("Caf\u251c"), std::string::npos);  // "é" as two glyphs of its bytes
  EXPECT_TRUE(ahead == byLine) << ahead.size() << " bytes against " << byLine.size();
}

TEST_F(TextStages, LinesNotYetShownAreCountedByTheRowsTheyTake) {
  // 512 lines of one kind (two whole batches read ahead; the end of the data is met in a
  // third, empty one): where a frame or the end comes, only the lines whose rows are on
  // the screen are built, counted from the bottom. A line counted as more rows than it takes
  // leaves rows of older lines in sight; one counted as fewer only costs time.
  struct Kind {
    const char* name;
    std::function<std::string(int)> line;  // the source line numbered n, indented by one
  };
  const auto wide = [](std::size_t size) {
    return [size](int n) {
      return " " + std::string(size - std::to_string(n).size(), 'w') + std::to_string(n);
    };
  };
  const std::vector<Kind> kinds{
      {"short", [](int n) { return " line " + std::to_string(n); }},
      {"74 characters, the longest not broken", wide(74)},
      {"75 characters, broken", wide(75)},
      {"80 characters", wide(80)},
      {"81 characters", wide(81)},
      {"160 characters", wide(160)},
      {"161 characters", wide(161)},
      {"with a form feed", [](int n) { return " form\ffeed " + std::to_string(n); }},
      {"pruned", [](int n) { return "\x01\x02 pruned " + std::to_string(n); }},
      {"blank runs of two, the second deleted", [](int n) { return n % 3 == 0 ? " text" : ""; }},
      {"blank runs of control codes, the second deleted",
       [](int n) { return n % 3 == 0 ? " text" : "\x01\x01\x01"; }},
      {"empty echo", [](int n) { return n % 2 == 0 ? "ab" : " line " + std::to_string(n); }},
      {"tab and bell among short lines",
       [](int n) { return n % 50 == 0 ? " \tbell\x07" : " line " + std::to_string(n); }},
  };
  const PassSettings options = passOptions(1, false);
  for (const Kind& kind : kinds) {
    Lines lines;
    for (int n = 1; n <= 512; ++n) lines.push_back(kind.line(n));
    const FramedPass everyLine = framePass(crlfLines(lines), true, false, options, 1);
    const FramedPass nowAndThen = framePass(crlfLines(lines), false, true, options, 1);
    EXPECT_EQ(nowAndThen.finalScreen, everyLine.finalScreen) << kind.name;
    // No frame due before the end: the lines of a batch that is gone are shown all the same.
    const FramedPass atTheEnd = framePass(crlfLines(lines), false, true, options, 1, "", 1000000);
    EXPECT_EQ(atTheEnd.finalScreen, everyLine.finalScreen) << kind.name << ", no frame due";
    std::size_t at = 0;
    for (const std::string& frame : nowAndThen.frames) {
      while (at < everyLine.frames.size() && everyLine.frames[at] != frame) ++at;
      ASSERT_LT(at, everyLine.frames.size()) << kind.name << ": a frame no line left";
    }
  }
}

TEST_F(TextStages, EscNowAndThenLeavesTheScreenOfTheLastLineTaken) {
  Lines lines;
  for (int i = 1; i <= 3000; ++i) lines.push_back("line " + std::to_string(i));
  const PassSettings options = passOptions(2, false);
  const FramedPass everyLine = framePass(crlfLines(lines), true, false, options, 1);
  // Esc is seen at the 31st look: hundreds of lines in while lines come fast, as many looks
  // in as there are lines while they come slowly (a build with sanitizers).
  // So too when no frame is due at the look that finds it.
  for (const int framesDueEvery : {1, 1000000}) {
    const FramedPass stopped = framePass(crlfLines(lines), false, true, options, 1,
                                         std::string(30, 'z') + "\x1b", framesDueEvery);
    const auto taken = static_cast<std::size_t>(
        std::count(stopped.destination.begin(), stopped.destination.end(), '\n'));
    ASSERT_LT(taken, lines.size());
    EXPECT_EQ(stopped.finalScreen, everyLine.frames[taken])
        << "the screen after line " << taken << ", frames due every " << framesDueEvery;
  }
}

/// Some thousands of lines for the survey: indentations that now and then go down, short
/// lines (not measured), blank ones and ones of spaces only (measured as the line before);
/// with `settling`, a line at column 1 near the end; with `failing`, a line too long to read
/// just before that end.
std::string surveySource(unsigned seed, bool settling, bool failing) {
  std::mt19937 random(seed);
  std::string source;
  std::size_t indent = 60;
  for (int line = 0; line < 3000; ++line) {
    std::string text;
    switch (random() % 12) {
      case 0: text = "ab"; break;
      case 1: text = ""; break;
      case 2: text = std::string(5, ' '); break;
      case 3: indent -= indent > 8 && random() % 4 == 0 ? random() % 5 : 0; [[fallthrough]];
      default: text = std::string(indent + random() % 20, ' ') + "word " + std::to_string(line);
    }
    if (settling && line == 2500) text = "settles";
    if (failing && line == 2400) text = std::string(Text::maxLength + 1, 'F');
    source += text + "\r\n";
  }
  return source;
}

/// What a survey of `source` showed and found, read as framePass reads the pass.
struct FramedSurvey {
  std::vector<std::string> frames;
  std::string finalScreen;
  SurveyResult result;
  int error = 0;
  int errorLine = 0;
};

FramedSurvey frameSurvey(const std::string& source, bool throughPipe, bool batchedLooks,
                         const std::string& typed = "") {
  std::thread feeder = putSource(source, throughPipe);
  FrameLog display;
  NoKeys keys(batchedLooks);
  keys.type(typed);
  Console console(display, keys);
  console.moveCursor(Row(Screen::scrollRows), Column(1));
  Devices devices{{}, Printer(printerSinkFromEnvironment())};
  FramedSurvey survey;
  try {
    survey.result = surveyMargin(console, devices, sourceSpec, LineEndChoice::dos);
  } catch (const RunError& error) {
    survey.error = error.number().value;
    survey.errorLine = error.line().value;
  }
  devices.closeAllFiles();
  if (feeder.joinable()) feeder.join();
  survey.frames = display.frames;
  survey.finalScreen = screenState(console.screen());
  return survey;
}

TEST_F(TextStages, TheSurveyLookedAtNowAndThenShowsWhatItShowsLookedAtEveryLine) {
  // Its marks written in runs between looks, the survey looked at now and then shows the same
  // reports and marks and ends the same as one looked at every line (through a pipe), and
  // every frame is one of those the other showed, in order; Esc seen at a look leaves one of
  // them too.
  for (const auto& [settling, failing] : {std::pair{false, false}, {true, false}, {false, true}}) {
    const std::string source = surveySource(11, settling, failing);
    const FramedSurvey everyLine = frameSurvey(source, true, false);
    const FramedSurvey nowAndThen = frameSurvey(source, false, true);
    EXPECT_EQ(nowAndThen.finalScreen, everyLine.finalScreen) << settling << failing;
    EXPECT_EQ(nowAndThen.result.minimumIndent, everyLine.result.minimumIndent);
    EXPECT_EQ(nowAndThen.error, everyLine.error);
    EXPECT_EQ(nowAndThen.errorLine, everyLine.errorLine);
    EXPECT_EQ(nowAndThen.error, failing ? errors::illegalFunctionCall.value : 0);
    EXPECT_GT(everyLine.frames.size(), 2000u);
    std::size_t at = 0;
    for (const std::string& frame : nowAndThen.frames) {
      while (at < everyLine.frames.size() && everyLine.frames[at] != frame) ++at;
      ASSERT_LT(at, everyLine.frames.size()) << "a frame no line left";
    }
    const FramedSurvey stopped = frameSurvey(source, false, true, std::string(20, 'z') + "\x1b");
    EXPECT_TRUE(stopped.result.aborted);
    EXPECT_NE(std::find(everyLine.frames.begin(), everyLine.frames.end(), stopped.finalScreen),
              everyLine.frames.end());
  }
}

// ---- Lines read ahead ----

/// Work that keeps each line whole, as its own record.
struct KeepLines {
  using Line = BatchTextHandle;
  void prepare(std::string_view line, std::int16_t, LineBatch<BatchTextHandle>& batch) {
    batch.lines.push_back(batch.keep(line));
  }
};

TEST_F(TextStages, LinesReadAheadComeInOrderInBatchesThatHoldLittleOfLongLines) {
  Lines lines;
  for (int i = 0; i < 600; ++i) lines.push_back(std::string(30000, static_cast<char>('a' + i % 26)));
  lines.emplace_back("short");
  writeBytes(sourceFile, crlfLines(lines));
  FileChannels files;
  files.openForReading(sourceChannel, sourceSpec);
  KeepLines work;
  const auto ahead = LinesAhead<KeepLines>::start(files.reader(sourceChannel), work,
                                                  ProgramStep(480), 0);
  ASSERT_NE(ahead, nullptr);
  std::size_t taken = 0;
  while (true) {
    const LineBatch<BatchTextHandle>& batch = ahead->next();
    EXPECT_LE(batch.bytes.size(), LinesAhead<KeepLines>::batchBytes + 30000);
    for (const BatchTextHandle text : batch.lines) {
      ASSERT_LT(taken, lines.size());
      EXPECT_EQ(batch.text(text), lines[taken]) << "line " << taken + 1;
      ++taken;
    }
    if (batch.ended) break;
  }
  EXPECT_EQ(taken, lines.size());
}

/// Every record and text of the lines `ahead` gives, as the pass would take them: up to the
/// first failed line, or to the failure behind a batch's last line. Counts in `lent` the
/// echoes kept where their lines were read.
std::string takeAll(LinesAhead<LinePreparer>& ahead, std::size_t& lent) {
  std::string taken;
  while (true) {
    const PreparedBatch& batch = ahead.next();
    for (const PreparedLine& line : batch.lines) {
      if ((line.echo.at >> 24) != 0) ++lent;
      taken += std::to_string(line.number) + (line.pruned ? " pruned" : "") +
               (line.deleted ? " deleted" : "") + (line.blank ? " blank" : "") +
               (line.wrapped ? " wrapped" : "") + (line.utf8Echo ? " utf8" : "") + " rows " +
               std::to_string(line.rows) + " [" + std::string(batch.text(line.echo)) + "] [" +
               std::string(batch.text(line.output)) + "] [" +
               std::string(batch.text(line.printed)) + "]\n";
      if (line.failed) break;
    }
    if (batch.failure) {
      try {
        raiseAgain(batch.failure, batch.failureLine);
      } catch (const RunError& error) {
        taken += "error " + std::to_string(error.number().value) + " at " +
                 std::to_string(error.line().value) + "\n";
      }
      return taken;
    }
    if (batch.ended) return taken;
  }
}

// Lines classified on the reading thread and laid out, a batch at a time, on two or three threads
// of their own come as the lines worked out whole on the reading thread: every record and
// text, and the failure of a line too long to break with nothing of the lines behind it. Many
// of their echoes stay where their lines were read, in blocks kept while batches need them.
TEST_F(TextStages, LinesLaidOutOnThreadsOfTheirOwnComeAsLinesWorkedOutWhole) {
  using Plan = LinesAhead<LinePreparer>::LayoutPlan;
  const Plan plans[] = {{0}, {2}, {3}};
  for (const bool failing : {false, true}) {
    writeBytes(sourceFile, variedSource(11, Text::maxLength - 100, failing, true));
    PassSettings options = passOptions(1, false);
    options.printLines = true;
    options.rules.encoding = TextEncoding::utf8;
    std::vector<std::string> taken;
    for (const Plan plan : plans) {
      FileChannels files;
      files.openForReading(sourceChannel, sourceSpec);
      LinePreparer work(options, Columns{2}, LineColumn{20});
      const auto ahead = LinesAhead<LinePreparer>::start(files.reader(sourceChannel), work,
                                                         ProgramStep(480), 0, plan);
      ASSERT_NE(ahead, nullptr);
      std::size_t lent = 0;
      taken.push_back(takeAll(*ahead, lent));
      EXPECT_GT(lent, 0u) << "plan " << plan.threads;
    }
    EXPECT_GT(taken[0].size(), 100000u);
    EXPECT_EQ(taken[0].find("error 5") != std::string::npos, failing);
    for (std::size_t i = 1; i < taken.size(); ++i) {
      EXPECT_TRUE(taken[i] == taken[0])
          << "failing " << failing << ", plan " << plans[i].threads;
    }
  }
  // Left after a few batches (Esc), with every thread at work or waiting: they all stop.
  for (const std::size_t batches : {1, 2, 3, 5}) {
    FileChannels files;
    files.openForReading(sourceChannel, sourceSpec);
    LinePreparer work(passOptions(1, false), Columns{0}, LineColumn{1});
    const auto ahead = LinesAhead<LinePreparer>::start(files.reader(sourceChannel), work,
                                                       ProgramStep(480), 0, plans[batches % 3]);
    ASSERT_NE(ahead, nullptr);
    for (std::size_t i = 0; i < batches; ++i) EXPECT_FALSE(ahead->next().ended);
  }
}

}  // namespace
