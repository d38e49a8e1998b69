#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/questions.h"

namespace {

using Words = std::vector<std::string>;

/// The given answers as "question=text" lines, so that cases compare as text.
std::vector<std::string> shown(const std::vector<GivenAnswer>& answers) {
  std::vector<std::string> lines;
  for (const GivenAnswer& answer : answers) {
    lines.push_back(std::string(answer.question) + "=" + answer.text);
  }
  return lines;
}

std::string given(std::string_view question, std::string_view text) {
  return std::string(question) + "=" + std::string(text);
}

TEST(CommandLine, OptionsAnswerTheirQuestionsAndTheRestAreSources) {
  const struct {
    Words arguments;
    std::vector<std::string> answers;
    Words sources;
    bool answerEverything;
  } cases[] = {
      {{}, {}, {}, false},
      {{"memo.txt"}, {}, {"memo.txt"}, false},
      {{"-b", "3", "-d", "y", "-p", "t", "-f", "Y", "-o", "c:\\out\\", "-m", "4"},
       {given(questions::blankLines, "3"), given(questions::doubleSpacing, "y"),
        given(questions::print, "t"), given(questions::destinationFile, "Y"),
        given(questions::destinationPath, "c:\\out\\"), given(questions::margin, "4")},
       {},
       false},
      {{"--blank-lines=0", "--double-spacing", "n", "--print=y", "--destination-file=yes",
        "--to=a:", "--margin=-2"},
       {given(questions::blankLines, "0"), given(questions::doubleSpacing, "n"),
        given(questions::print, "y"), given(questions::destinationFile, "yes"),
        given(questions::destinationPath, "a:"), given(questions::margin, "-2")},
       {},
       false},
      // Texts are kept as typed: blanks, commas, quotes, the empty answer.
      {{"-b", " a,b ", "--to=", "-m", "\"7\""},
       {given(questions::blankLines, " a,b "), given(questions::destinationPath, ""),
        given(questions::margin, "\"7\"")},
       {},
       false},
      // Options anywhere among the sources; "--" ends the options; short options join.
      {{"one.txt", "-y", "two.txt", "--", "-b"}, {}, {"one.txt", "two.txt", "-b"}, true},
      {{"-yb2", "x"}, {given(questions::blankLines, "2")}, {"x"}, true},
      {{"--bl=5"}, {given(questions::blankLines, "5")}, {}, false},  // a unique prefix
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.request, Request::runs) << line.usageMessage;
    EXPECT_EQ(shown(line.answers), c.answers);
    EXPECT_EQ(line.sources, c.sources);
    EXPECT_EQ(line.settings.answerEverything, c.answerEverything);
  }
}

TEST(CommandLine, LineEndsAreAutomaticDosOrUnix) {
  const struct {
    Words arguments;
    LineEndChoice choice;
  } cases[] = {
      {{}, LineEndChoice::automatic},
      {{"--line-ends=auto"}, LineEndChoice::automatic},
      {{"--line-ends=dos", "memo.txt"}, LineEndChoice::dos},
      {{"--line-ends", "unix"}, LineEndChoice::unix},
  };
  for (const auto& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.request, Request::runs) << line.usageMessage;
    EXPECT_EQ(line.settings.lineEnds, c.choice) << ::testing::PrintToString(c.arguments);
  }
  for (const Words& refused : {Words{"--line-ends=mac"}, Words{"--line-ends=DOS"},
                               Words{"--line-ends="}, Words{"--line-ends"}}) {
    const CommandLine line = parseCommandLine(refused);
    EXPECT_EQ(line.request, Request::usageError) << ::testing::PrintToString(refused);
  }
  EXPECT_EQ(parseCommandLine({"--line-ends=cr"}).usageMessage,
            "vuzoviraz: invalid value 'cr' for '--line-ends'");
}

TEST(CommandLine, TheLogAndQuietAreSettingsOfEveryRun) {
  const struct {
    Words arguments;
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
    EXPECT_TRUE(line.answers.empty());
  }
  EXPECT_EQ(parseCommandLine({"--log="}).usageMessage, "vuzoviraz: invalid value '' for '--log'");
  EXPECT_EQ(parseCommandLine({"--quiet=yes"}).usageMessage,
            "vuzoviraz: option '--quiet' takes no value");
}

TEST(CommandLine, HelpVersionAndUsageErrorsNameWhatTheyAreAbout) {
  const struct {
    Words arguments;
    Request request;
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

TEST(CommandLine, EverySourceIsOneMoreAnswerOfItsOwnRun) {
  const CommandLine line = parseCommandLine({"-b", "1", "a.txt", "b.txt"});
  EXPECT_EQ(shown(answersForSource(line, line.sources[1])),
            (std::vector<std::string>{given(questions::blankLines, "1"),
                                      given(questions::source, "b.txt")}));
}

// A destination path naming a directory that exists takes the separator its question asks
// for; any other path is answered as given.
TEST(CommandLine, ADestinationThatIsAnExistingDirectoryGetsASeparator) {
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
    EXPECT_EQ(shown(optionAnswers(line)),
              (std::vector<std::string>{given(questions::destinationPath, c.answered),
                                        given(questions::blankLines, "1")}));
  }
  EXPECT_FALSE(parseCommandLine({}).settings.noClobber);
  EXPECT_TRUE(parseCommandLine({"-n"}).settings.noClobber);
  EXPECT_TRUE(parseCommandLine({"--no-clobber", "a.txt"}).settings.noClobber);
}

TEST(CommandLine, TheHelpHasOneLinePerOptionAndTheExitStatuses) {
  const std::string help = usageText();
  for (const char* option : {"-b, --blank-lines=N ", "-d, --double-spacing=X ", "-p, --print=X ",
                             "-f, --destination-file=X ", "-o, --to=PATH ", "-m, --margin=N ",
                             "-y, --yes ", "-n, --no-clobber ", "    --log=FILE ", "-q, --quiet ",
                             "-h, --help ", "    --version "}) {
    EXPECT_NE(help.find(std::string("\n  ") + option), std::string::npos) << option;
  }
  for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  N  "}) {
    EXPECT_NE(help.find(status), std::string::npos) << status;
  }
}

}  // namespace
