#pragma once
// The command line: options that answer the program's questions ahead, options that set how
// the program runs, and the source files, each the source of one whole run.

#include <string>
#include <string_view>
#include <vector>

#include "base/line_end.h"
#include "base/quantity.h"
#include "base/text_encoding.h"

/// An answer given ahead: the text the operator would type at the question `question`
/// (the prompt its answer line shows before "? ").
struct GivenAnswer {
  std::string_view question;
  std::string text;
  /// Who gave it, for a message about it: "'--to'" as the command line named the option,
  /// or "SOURCE".
  std::string givenBy = {};
};

/// How every run of this start goes, beyond the answers.
struct RunSettings {
  /// --yes: a question no option answers gets its default, the confirmation "y", and the
  /// key prompt does not wait.
  bool answerEverything = false;
  /// --line-ends: how the lines of a source end; automatic decides from its first 64 KiB.
  LineEndChoice lineEnds = LineEndChoice::automatic;
  /// --encoding: how the characters of a source are read; automatic decides from its first
  /// 64 KiB.
  EncodingChoice encoding = EncodingChoice::automatic;
  /// --tabs: tab stops every so many columns, 1 to 16; 0 when not given.
  Columns tabStops{0};
  /// --no-clobber: a destination that exists already is refused (error 58).
  bool noClobber = false;
  /// --break-all: a continuation still too long is broken again, until every part fits.
  bool breakAll = false;
  /// --log: the file that gets the plain transcript too, whatever the display; empty: none.
  std::string logFile;
  /// --quiet: no transcript on standard output.
  bool quiet = false;
  /// -c, --stdout: the cleaned text goes to standard output and nothing is drawn; every
  /// question is answered as under --yes, and no destination question is asked.
  bool filter = false;
  /// --alternate-screen: the run is drawn on the terminal's alternate screen, left at the end.
  bool alternateScreen = false;
};

/// The source that stands for standard input.
inline constexpr std::string_view standardInputSource = "-";

/// What the command line asks for.
enum class Request { runs, help, version, usageError };

struct CommandLine {
  Request request = Request::runs;
  std::vector<GivenAnswer> answers;  ///< one per answering option given
  RunSettings settings;
  std::vector<std::string> sources;  ///< each the source answer of one run
  std::string usageMessage;          ///< the one-line message of a usage error
};

/// Reads `arguments` (those after the program name) with getopt_long. Every value is
/// checked here: a value its question could not take, or an option whose question the
/// other options make sure is never asked, is a usage error. `inputIsTerminal`: whether
/// standard input is a terminal, which -c without a SOURCE cannot read from.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             bool inputIsTerminal = false);

/// The options' answers as a run takes them: a destination path naming a directory that
/// exists gets a "/" at its end.
std::vector<GivenAnswer> optionAnswers(const CommandLine& commandLine);

/// The source question's answer for the command line's SOURCE `source` (a host path).
GivenAnswer sourceAnswer(const std::string& source);

/// The --help text: the synopsis, one line per option, and the exit statuses.
std::string usageText();

/// `message` as a line for standard error, after the program's name: "vuzoviraz: message\n".
std::string diagnostic(std::string_view message);

/// The line that follows a usage error's message: where the usage is told.
std::string usageHint();

/// The --version text: the program's name and version, one line.
std::string versionText();
