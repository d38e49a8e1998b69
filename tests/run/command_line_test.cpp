/*
 * Checks how command-line words turn into a request, answers given ahead to the program's
 * questions, sources, settings and a usage message. Tables of words go through parseCommandLine(),
 * which reports a bad line in the value it returns, as Request::usageError plus a message. Answers
 * are compared as text: shown() flattens the parsed ones and given() builds the expected ones in
 * the same form. Messages are compared in full, so a change of wording in the parser needs the
 * same change in these tables. The tests share no state and can run in any order, but the mask and
 * directory cases also depend on which files exist.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/questions.h"

namespace {

using Words = std::vector<std::string>;

/// The given answers as "question=text" lines, so that cases compare as text.
std::vector<std::string> shown(const std::vector<GivenAnswer>& answers) {
  std::vector<std::string> lines;
  for (const GivenAnswer& answer : answers) {
    // The same form as given() builds; the two must change together, or equal answers compare as
    // different.
    lines.push_back(std::string(answer.question) + "=" + answer.text);
  }
  return lines;
}

// The expected counterpart of one line of shown(): given(questions::margin, "4") is the margin
// question followed by "=4". The question constant is used instead of its wording, so rewording a
// question does not break the tables.
std::string given(std::string_view question, std::string_view text) {
  return std::string(question) + "=" + std::string(text);
}

// Answers are expected in the order typed, not in an order of the questions: "--to=" before "-d"
// gives the path answer first. The vectors compare element by element, so a parser that sorted its
// answers would fail here.
TEST(CommandLine, OptionsAnswerTheirQuestionsAndTheRestAreSources) {
  const struct {
    Words arguments;
    std::vector<std::string> answers;
    Words sources;
    // Set by "-y", which is a setting and adds no line to the answers. In "-yb2" the "y" takes no
    // value, so "b" is read as a further option and the rest, "2", is its value.
    bool answerEverything;
  } cases[] = {
      {{}, {}, {}, false},
      {{"memo.txt"}, {}, {"memo.txt"}, false},
      {{"-b", "3", "-d", "y", "-p", "y", "-f", "Y", "-o", "c:\\out\\", "-m", "4"},
       {given(questions::blankLines, "3"), given(questions::doubleSpacing, "y"),
        given(questions::print, "y"), given(questions::destinationFile, "Y"),
        given(questions::destinationPath, "c:\\out\\"), given(questions::margin, "4")},
       {},
       false},
      {{"--blank-lines=32767", "--double-spacing", "No", "--print=YES", "--destination-file=yes",
        "--to=a:", "--margin=20"},
       {given(questions::blankLines, "32767"), given(questions::doubleSpacing, "No"),
        given(questions::print, "YES"), given(questions::destinationFile, "yes"),
        given(questions::destinationPath, "a:"), given(questions::margin, "20")},
       {},
       false},
      // Values are kept as typed: leading zeros, the case of a word, any path, the empty one.
      {{"-b", "007", "-p", "Test", "-m", "01"},
       {given(questions::blankLines, "007"), given(questions::print, "Test"),
        given(questions::margin, "01")},
       {},
       false},
      {{"--margin=0000020"}, {given(questions::margin, "0000020")}, {}, false},
      {{"--to=", "-d", "YES"},
       {given(questions::destinationPath, ""), given(questions::doubleSpacing, "YES")},
       {},
       false},
      // Options anywhere among the sources; "--" ends the options; short options join.
      {{"one.txt", "-y", "two.txt", "--", "-b"}, {}, {"one.txt", "two.txt", "-b"}, true},
      {{"-yb2", "x"}, {given(questions::blankLines, "2")}, {"x"}, true},
      {{"--bl=5"}, {given(questions::blankLines, "5")}, {}, false},  // a unique prefix
  };
  for (const auto& c : cases) {
    // Adds the arguments to any failure in this round of the loop; without it a failed row could
    // not be told from its neighbours.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments);
    // Streams the parser's own message, so a row refused by mistake says why.
    EXPECT_EQ(line.request, Request::runs) << line.usageMessage;
    EXPECT_EQ(shown(line.answers), c.answers);
    EXPECT_EQ(line.sources, c.sources);
    EXPECT_EQ(line.settings.answerEverything, c.answerEverything);
  }
}

// The value must be a whole word, though its case is free. That is stricter than for option names,
// where a unique prefix such as "--bl" is enough.
TEST(CommandLine, LineEndsAreAutomaticDosOrUnix) {
  const struct {
    Words arguments;
    LineEndChoice choice;
  } cases[] = {
      {{}, LineEndChoice::automatic},
      {{"--line-ends=auto"}, LineEndChoice::automatic},
      {{"--line-ends=dos", "memo.txt"}, LineEndChoice::dos},
      {{"--line-ends", "unix"}, LineEndChoice::unix},
      {{"--line-ends=DOS"}, LineEndChoice::dos},  // a word in any case
      {{"--line-ends=Unix"}, LineEndChoice::unix},
      {{"--line-ends=AUTO"}, LineEndChoice::automatic},
  };
  for (const auto& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.request, Request::runs) << line.usageMessage;
    EXPECT_EQ(line.settings.lineEnds, c.choice) << ::testing::PrintToString(c.arguments);
  }
  // Four ways to fail: an unknown word, a shortened one ("do" for "dos"), an empty value and no
  // value at all.
  for (const Words& refused : {Words{"--line-ends=mac"}, Words{"--line-ends=do"},
                               Words{"--line-ends="}, Words{"--line-ends"}}) {
    const CommandLine line = parseCommandLine(refused);
    EXPECT_EQ(line.request, Request::usageError) << ::testing::PrintToString(refused);
  }
  EXPECT_EQ(parseCommandLine({"--line-ends=cr"}).usageMessage,
            "vuzoviraz: invalid value 'cr' for '--line-ends'");
}

TEST(CommandLine, EncodingAndTabStops) {
  const struct {
    Words arguments;
    EncodingChoice encoding;
    // 0 stands for no "--tabs" on the line. It cannot be typed, since "--tabs=0" is refused below,
    // so the setting tells "not given" apart from every accepted width.
    int tabs;
  } cases[] = {
      {{}, EncodingChoice::automatic, 0},
      {{"--encoding=auto"}, EncodingChoice::automatic, 0},
      {{"--encoding=cp437", "memo.txt"}, EncodingChoice::cp437, 0},
      {{"--encoding", "utf-8", "--tabs=8"}, EncodingChoice::utf8, 8},
      {{"--tabs=1"}, EncodingChoice::automatic, 1},
      {{"--tabs", "16"}, EncodingChoice::automatic, 16},
      {{"--encoding=UTF-8"}, EncodingChoice::utf8, 0},  // a word in any case
      {{"--encoding=CP437"}, EncodingChoice::cp437, 0},
  };
  for (const auto& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.request, Request::runs) << line.usageMessage;
    EXPECT_EQ(line.settings.encoding, c.encoding) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.settings.tabStops, Columns{c.tabs}) << ::testing::PrintToString(c.arguments);
  }
  // 0 and 17 lie just outside the accepted range of 1 to 16. The others check that the whole value
  // must be a number: "4x" and " 4" may not pass as 4, and 99999999999, too large for 32 bits, may
  // not wrap into the range. "utf8" without its hyphen is refused, while "UTF-8" passes above.
  for (const Words& refused :
       {Words{"--encoding=utf8"}, Words{"--encoding=UTF8"}, Words{"--encoding=latin1"},
        Words{"--encoding="}, Words{"--tabs=0"}, Words{"--tabs=17"}, Words{"--tabs=-4"},
        Words{"--tabs=4x"}, Words{"--tabs= 4"}, Words{"--tabs="}, Words{"--tabs=99999999999"}}) {
    const CommandLine line = parseCommandLine(refused);
    EXPECT_EQ(line.request, Request::usageError) << ::testing::PrintToString(refused);
  }
  EXPECT_EQ(parseCommandLine({"--tabs=0"}).usageMessage,
            "vuzoviraz: invalid value '0' for '--tabs'");
}

TEST(CommandLine, TheLogAndQuietAreSettingsOfEveryRun) {
  const struct {
    Words arguments;
    // Empty when no log was asked for. "--log=" is refused below, so an empty name cannot also
    // come from the command line.
    std::string logFile;
    bool quiet;
  } cases[] = {
      {{}, "", false},
      {{"--log=run.log", "memo.txt"}, "run.log", false},
      {{"-q", "--log", "x.log"}, "x.log", true},
      {{"--quiet"}, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.request, Request::runs) << line.usageMessage;
    EXPECT_EQ(line.settings.logFile, c.logFile);
    EXPECT_EQ(line.settings.quiet, c.quiet);
    // Neither option belongs to a question, so neither may show up among the answers.
    EXPECT_TRUE(line.answers.empty());
  }
  EXPECT_EQ(parseCommandLine({"--log="}).usageMessage, "vuzoviraz: invalid value '' for '--log'");
  EXPECT_EQ(parseCommandLine({"--quiet=yes"}).usageMessage,
            "vuzoviraz: option '--quiet' takes no value");
}

// A message names the option as typed, without a joined value: "--bogus=3" is reported as
// '--bogus', and "-yx" as '-x', the letter that failed. Repeats are counted per option, not per
// spelling: "-b" followed by "--blank-lines" is a repeat, reported under the second spelling.
// "--d" is ambiguous because both "--double-spacing" and "--destination-file" begin with it.
TEST(CommandLine, HelpVersionAndUsageErrorsNameWhatTheyAreAbout) {
  const struct {
    Words arguments;
    Request request;
    // Empty unless the request is usageError; help and version must leave no message behind.
    std::string message;
  } cases[] = {
      {{"--help"}, Request::help, ""},
      {{"-h", "memo.txt"}, Request::help, ""},
      {{"--version"}, Request::version, ""},
      {{"--bogus"}, Request::usageError, "vuzoviraz: unknown option '--bogus'"},
      {{"--bogus=3"}, Request::usageError, "vuzoviraz: unknown option '--bogus'"},
      {{"-x"}, Request::usageError, "vuzoviraz: unknown option '-x'"},
      {{"-yx"}, Request::usageError, "vuzoviraz: unknown option '-x'"},
      {{"-b"}, Request::usageError, "vuzoviraz: option '-b' needs a value"},
      {{"--to"}, Request::usageError, "vuzoviraz: option '--to' needs a value"},
      {{"--yes=1"}, Request::usageError, "vuzoviraz: option '--yes' takes no value"},
      {{"--d=y"}, Request::usageError, "vuzoviraz: ambiguous option '--d'"},
      {{"-b", "1", "--blank-lines=2"},
       Request::usageError,
       "vuzoviraz: option '--blank-lines' given twice"},
      {{"-y", "-y"}, Request::usageError, "vuzoviraz: option '-y' given twice"},
      {{"--help", "--help"}, Request::usageError, "vuzoviraz: option '--help' given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.request, c.request);
    EXPECT_EQ(line.usageMessage, c.message);
  }
}

// Blank lines run from 0 to 32767 and margins from 1 to 20, with values just outside refused.
// Conflicts are judged by meaning, not spelling: "-b 00" counts as zero and so rules out "-d y". A
// conflict message lists the options that close the question, two of them for "-p y -f no -o".
// Escapes are octal inside $'...': byte 1B appears as \033, and bytes C2 9B as \302\233.
TEST(CommandLine, AValueItsQuestionCouldNotTakeIsAUsageError) {
  const struct {
    Words arguments;
    std::string message;
  } cases[] = {
      {{"-b", "x"}, "vuzoviraz: invalid value 'x' for '-b'"},
      {{"-b", "2,3"}, "vuzoviraz: invalid value '2,3' for '-b'"},
      {{"-b", "-1"}, "vuzoviraz: invalid value '-1' for '-b'"},
      {{"-b", "32768"}, "vuzoviraz: invalid value '32768' for '-b'"},
      {{"-b", "99999999999"}, "vuzoviraz: invalid value '99999999999' for '-b'"},
      {{"-b", "1e3"}, "vuzoviraz: invalid value '1e3' for '-b'"},
      {{"--blank-lines="}, "vuzoviraz: invalid value '' for '--blank-lines'"},
      {{"-b", " 2"}, "vuzoviraz: invalid value ' 2' for '-b'"},
      {{"-m", "0"}, "vuzoviraz: invalid value '0' for '-m'"},
      {{"-m", "21"}, "vuzoviraz: invalid value '21' for '-m'"},
      {{"-m", "99"}, "vuzoviraz: invalid value '99' for '-m'"},
      {{"-m", "-5"}, "vuzoviraz: invalid value '-5' for '-m'"},
      {{"-m", "1.9"}, "vuzoviraz: invalid value '1.9' for '-m'"},
      {{"--margin=abc"}, "vuzoviraz: invalid value 'abc' for '--margin'"},
      {{"-d", "maybe"}, "vuzoviraz: invalid value 'maybe' for '-d'"},
      {{"-d", "ye"}, "vuzoviraz: invalid value 'ye' for '-d'"},
      {{"-f", ""}, "vuzoviraz: invalid value '' for '-f'"},
      {{"-p", "maybe"}, "vuzoviraz: invalid value 'maybe' for '-p'"},
      {{"-p", "tests"}, "vuzoviraz: invalid value 'tests' for '-p'"},
      // An option whose question the others make sure is never asked.
      {{"-p", "n", "-f", "y"}, "vuzoviraz: '-f y' cannot go with '-p n': its question is never asked"},
      {{"-f", "y", "--print=No"},
       "vuzoviraz: '-f y' cannot go with '--print No': its question is never asked"},
      {{"-p", "t", "-f", "n"}, "vuzoviraz: '-f n' cannot go with '-p t': its question is never asked"},
      {{"-p", "test", "-o", "x\\"},
       "vuzoviraz: '-o x\\' cannot go with '-p test': its question is never asked"},
      {{"-p", "y", "-f", "no", "-o", "x\\"},
       "vuzoviraz: '-o x\\' cannot go with '-p y' and '-f no': its question is never asked"},
      {{"-b", "00", "-d", "y"}, "vuzoviraz: '-d y' cannot go with '-b 00': its question is never asked"},
      // The filter mode writes no file, and has nothing to write in test mode.
      {{"-c", "-o", "x\\", "a.txt"},
       "vuzoviraz: '-o x\\' cannot go with '-c': no destination file is written"},
      {{"-c", "-p", "y", "-f", "y", "a.txt"},
       "vuzoviraz: '-f y' cannot go with '-c': no destination file is written"},
      {{"-c", "-n", "a.txt"}, "vuzoviraz: '-n' cannot go with '-c': no destination file is written"},
      {{"--stdout", "-p", "t", "a.txt"},
       "vuzoviraz: '-p t' cannot go with '--stdout': test mode writes no text"},
      {{"-y", "-"}, "vuzoviraz: standard input as a SOURCE ('-') needs '--stdout'"},
      {{"-c", "-", "a.txt", "-"}, "vuzoviraz: standard input ('-') given as a SOURCE twice"},
      // A mask the shell was not let expand, where nobody is asked (names no file here).
      {{"-y", "memo.txt", "*.txt"},
       "vuzoviraz: SOURCE '*.txt' is a mask that names no file: name the files, or leave "
       "the mask unquoted for the shell to expand"},
      {{"-c", "memo?.txt"},
       "vuzoviraz: SOURCE 'memo?.txt' is a mask that names no file: name the files, or "
       "leave the mask unquoted for the shell to expand"},
      // A value that could steer a terminal is escaped (UTF-8 is not the test's locale).
      {{"-m", "\x1b[31m"}, "vuzoviraz: invalid value $'\\033[31m' for '-m'"},
      {{"-p", "y\xC2\x9B", "-f", "y"}, "vuzoviraz: invalid value $'y\\302\\233' for '-p'"},
      {{"--bogus\x07"}, "vuzoviraz: unknown option $'--bogus\\a'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.request, Request::usageError);
    EXPECT_EQ(line.usageMessage, c.message);
  }
  // The questions that can be asked stay open to every answer.
  for (const Words& allowed : {Words{"-p", "y", "-f", "y", "-o", "x\\"}, Words{"-f", "n", "-o", "x\\"},
                               Words{"-b", "1", "-d", "y"}, Words{"-d", "n"},
                               Words{"-c", "-p", "y", "a.txt"}}) {
    // The near misses of the conflicts above. "-f n -o" is refused together with "-p y" but runs
    // alone, because the print question is still open; "-b 1 -d y" runs where "-b 00 -d y" does
    // not.
    const CommandLine line = parseCommandLine(allowed);
    EXPECT_EQ(line.request, Request::runs) << line.usageMessage;
  }
}

TEST(CommandLine, TheFilterModeReadsStandardInputWhenItHasNoSourceOrTheSourceIsADash) {
  const struct {
    Words arguments;
    // Passed in as an argument, so the cases do not depend on how the test itself is started. It
    // matters when no source is given: "-c" alone reads "-" if this is false and is refused if it
    // is true, while a "-" that was typed is accepted even at a terminal.
    bool inputIsTerminal;
    Words sources;
  } cases[] = {
      {{"-c"}, false, {"-"}},
      {{"--stdout", "-m", "1"}, false, {"-"}},
      {{"-c", "a.txt", "-"}, true, {"a.txt", "-"}},
      {{"-c", "a.txt"}, false, {"a.txt"}},
      {{"-c", "--", "-"}, false, {"-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments, c.inputIsTerminal);
    // Stops the whole test at the first refused row, since the sources and settings checked next
    // mean something only for a line that runs.
    ASSERT_EQ(line.request, Request::runs) << line.usageMessage;
    EXPECT_EQ(line.sources, c.sources);
    EXPECT_TRUE(line.settings.filter);
    // None of the rows has "-y": the filter mode turns this on by itself.
    EXPECT_TRUE(line.settings.answerEverything);
  }
  const CommandLine refused = parseCommandLine({"-c"}, true);
  EXPECT_EQ(refused.usageMessage,
            "vuzoviraz: '--stdout' needs a SOURCE when standard input is a terminal");
}

TEST(CommandLine, EverySourceIsTheAnswerOfItsOwnSourceQuestion) {
  const CommandLine line = parseCommandLine({"-b", "1", "a.txt", "b.txt"});
  // "1" is the value of "-b", so the sources are "a.txt" and "b.txt", and index 1 picks the
  // second. The answer must carry the source passed in, not the first one.
  EXPECT_EQ(shown({sourceAnswer(line.sources[1])}),
            (std::vector<std::string>{given(questions::source, "b.txt")}));
}

// A destination path naming a directory that exists takes the separator its question asks
// for; any other path is answered as given.
TEST(CommandLine, ADestinationThatIsAnExistingDirectoryGetsASeparator) {
  // Relies on the machine: /tmp must be a directory, /etc/passwd a plain file and /nonexistent
  // absent. A backslash at the end already counts as a separator, so "/tmp\" gains no slash.
  const struct {
    const char* path;
    const char* answered;
  } cases[] = {
      {"/tmp", "/tmp/"},
      {"/tmp/", "/tmp/"},
      {"/tmp\\", "/tmp\\"},
      {"/nonexistent", "/nonexistent"},
      {"/etc/passwd", "/etc/passwd"},
      {"a:", "a:"},
  };
  for (const auto& c : cases) {
    const CommandLine line = parseCommandLine({std::string("--to=") + c.path, "-b", "1"});
    // Goes through optionAnswers() instead of reading line.answers as the tests above do. The "-b"
    // answer rides along to show that other answers keep their text and place.
    EXPECT_EQ(shown(optionAnswers(line)),
              (std::vector<std::string>{given(questions::destinationPath, c.answered),
                                        given(questions::blankLines, "1")}));
  }
  // Both switches are off unless given.
  EXPECT_FALSE(parseCommandLine({}).settings.noClobber);
  EXPECT_TRUE(parseCommandLine({"-n"}).settings.noClobber);
  EXPECT_TRUE(parseCommandLine({"--no-clobber", "a.txt"}).settings.noClobber);
  EXPECT_FALSE(parseCommandLine({}).settings.breakAll);
  EXPECT_TRUE(parseCommandLine({"--break-all", "a.txt"}).settings.breakAll);
  EXPECT_EQ(parseCommandLine({"--break-all=yes"}).usageMessage,
            "vuzoviraz: option '--break-all' takes no value");
}

TEST(CommandLine, TheHelpHasOneLinePerOptionAndTheExitStatuses) {
  const std::string help = usageText();
  // The blank that ends each entry closes the option's value name, so "N " does not match a longer
  // name. Options with no short form start with four blanks, which keeps the long names in one
  // column.
  for (const char* option : {"-b, --blank-lines=N ", "-d, --double-spacing=X ", "-p, --print=X ",
                             "-f, --destination-file=X ", "-o, --to=PATH ", "-m, --margin=N ",
                             "-y, --yes ", "-c, --stdout ", "-n, --no-clobber ",
                             "    --break-all ", "    --log=FILE ", "-q, --quiet ", "-h, --help ", "    --version "}) {
    // The line break and two blanks tie the match to the start of a help line; an option merely
    // mentioned inside a sentence does not count.
    EXPECT_NE(help.find(std::string("\n  ") + option), std::string::npos) << option;
  }
  for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  N  "}) {
    EXPECT_NE(help.find(status), std::string::npos) << status;
  }
  std::istringstream lines(help);
  // getline drops the line break, so 80 is the limit for the text of a line alone, counted in
  // bytes.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
