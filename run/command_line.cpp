#include "run/command_line.h"

#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "base/questions.h"
#include "run/exit_status.h"

#ifndef VUZOVIRAZ_VERSION
#define VUZOVIRAZ_VERSION "unknown"
#endif

namespace {
constexpr std::string_view programName = "vuzoviraz";

/// What an option that is a setting does with its value; false refuses the value.
using ApplySetting = bool (*)(CommandLine& commandLine, std::string_view value);

struct OptionRow {
  const char* longName;
  char shortName;             ///< '\0': the long form only
  const char* valueName;      ///< nullptr: the option takes no value
  std::string_view question;  ///< the question its value answers; empty for a setting
  ApplySetting apply;         ///< a setting's effect; nullptr for an answer
  const char* help;
};

bool answerEverything(CommandLine& commandLine, std::string_view) {
  commandLine.settings.answerEverything = true;
  return true;
}
bool refuseExistingDestinations(CommandLine& commandLine, std::string_view) {
  commandLine.settings.noClobber = true;
  return true;
}
bool chooseLineEnds(CommandLine& commandLine, std::string_view value) {
  const struct {
    std::string_view name;
    LineEndChoice choice;
  } choices[] = {
      {"auto", LineEndChoice::automatic},
      {"dos", LineEndChoice::dos},
      {"unix", LineEndChoice::unix},
  };
  for (const auto& known : choices) {
    if (value != known.name) continue;
    commandLine.settings.lineEnds = known.choice;
    return true;
  }
  return false;
}
bool keepLog(CommandLine& commandLine, std::string_view value) {
  commandLine.settings.logFile = value;
  return !value.empty();
}
bool beQuiet(CommandLine& commandLine, std::string_view) {
  commandLine.settings.quiet = true;
  return true;
}
bool askForHelp(CommandLine& commandLine, std::string_view) {
  commandLine.request = Request::help;
  return true;
}
bool askForVersion(CommandLine& commandLine, std::string_view) {
  commandLine.request = Request::version;
  return true;
}

// Each option once; an answer's text is taken exactly as if typed at its question.
constexpr OptionRow optionTable[] = {
    {"blank-lines", 'b', "N", questions::blankLines, nullptr,
     "blank lines kept in a row (default 2; <0 quits)"},
    {"double-spacing", 'd', "X", questions::doubleSpacing, nullptr,
     "y drops double spacing's blank lines (default n)"},
    {"print", 'p', "X", questions::print, nullptr,
     "y prints, t tests on the screen only (default n)"},
    {"destination-file", 'f', "X", questions::destinationFile, nullptr,
     "y: the .KVP file too when printing (default n)"},
    {"to", 'o', "PATH", questions::destinationPath, nullptr,
     "directory: one that exists, or ends in \\ / or :"},
    {"margin", 'm', "N", questions::margin, nullptr, "left margin (default 1, at most 20)"},
    {"yes", 'y', nullptr, {}, answerEverything, "the rest get their defaults, Continue gets y"},
    {"no-clobber",
     'n',
     nullptr,
     {},
     refuseExistingDestinations,
     "an existing destination is refused (error 58)"},
    {"line-ends",
     '\0',
     "RULE",
     {},
     chooseLineEnds,
     "source line ends: auto (default), dos or unix"},
    {"log", '\0', "FILE", {}, keepLog, "the plain transcript to FILE too, terminal or not"},
    {"quiet", 'q', nullptr, {}, beQuiet, "no transcript on standard output"},
    {"help", 'h', nullptr, {}, askForHelp, "show this help and exit"},
    {"version", '\0', nullptr, {}, askForVersion, "show the name and version and exit"},
};
constexpr std::size_t optionCount = std::size(optionTable);

/// What getopt_long returns for row `index`: its short letter, or a code above every letter.
int optionCode(std::size_t index) {
  const char letter = optionTable[index].shortName;
  return letter != '\0' ? letter : 256 + static_cast<int>(index);
}

/// The row of getopt_long's code `code`, or optionCount.
std::size_t rowOf(int code) {
  for (std::size_t index = 0; index < optionCount; ++index) {
    if (optionCode(index) == code) return index;
  }
  return optionCount;
}

std::vector<option> longOptions() {
  std::vector<option> table;
  for (std::size_t index = 0; index < optionCount; ++index) {
    const OptionRow& row = optionTable[index];
    table.push_back(option{row.longName, row.valueName != nullptr ? required_argument : no_argument,
                           nullptr, optionCode(index)});
  }
  table.push_back(option{nullptr, 0, nullptr, 0});
  return table;
}

/// The short letters for getopt_long; the leading ":" tells a missing value from an unknown
/// option.
std::string shortOptions() {
  std::string letters = ":";
  for (const OptionRow& row : optionTable) {
    if (row.shortName == '\0') continue;
    letters += row.shortName;
    if (row.valueName != nullptr) letters += ':';
  }
  return letters;
}

std::string longName(const OptionRow& row) {
  return "--" + std::string(row.longName);
}

/// The option as the command line named it: its long form when `word` is a long option.
std::string nameAsGiven(const OptionRow& row, std::string_view word) {
  if (word.starts_with("--") || row.shortName == '\0') return longName(row);
  return std::string{'-', row.shortName};
}

/// How many long names begin with `prefix` (getopt_long takes a prefix of one name only).
std::size_t prefixMatches(std::string_view prefix) {
  return static_cast<std::size_t>(
      std::count_if(std::begin(optionTable), std::end(optionTable), [prefix](const OptionRow& row) {
        return std::string_view(row.longName).starts_with(prefix);
      }));
}

/// The message of getopt_long's complaint `code` (':' or '?') about the argument `word`.
std::string complaint(int code, std::string_view word) {
  const std::size_t index = rowOf(optopt);
  if (code == ':' && index < optionCount) {
    return "option '" + nameAsGiven(optionTable[index], word) + "' needs a value";
  }
  // A known option that getopt_long refuses is a long option given a value it does not take.
  if (index < optionCount) return "option '" + longName(optionTable[index]) + "' takes no value";
  if (optopt != 0) return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
  const std::string_view name = word.substr(0, word.find('='));
  return (prefixMatches(name.substr(2)) > 1 ? "ambiguous option '" : "unknown option '") +
         std::string(name) + "'";
}

}  // namespace

std::string usageHint() {
  return "Try '" + std::string(programName) + " --help'\n";
}

namespace {
CommandLine usageError(std::string message) {
  CommandLine refused;
  refused.request = Request::usageError;
  refused.usageMessage = std::string(programName) + ": " + message;
  return refused;
}

std::string optionColumn(const OptionRow& row) {
  std::string column =
      row.shortName != '\0' ? std::string{' ', ' ', '-', row.shortName, ','} : std::string(5, ' ');
  column += " " + longName(row);
  if (row.valueName != nullptr) column += "=" + std::string(row.valueName);
  return column;
}
}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{std::string(programName)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  const std::vector<option> longTable = longOptions();
  const std::string shortTable = shortOptions();

  CommandLine commandLine;
  bool seen[optionCount] = {};
  opterr = 0;  // the complaints are ours, one line each
  optind = 0;  // a fresh scan, also when called again
  for (;;) {
    int longIndex = -1;
    const int code =
        getopt_long(argc, argv.data(), shortTable.c_str(), longTable.data(), &longIndex);
    if (code == -1) break;
    const std::string_view word = argv[std::max(optind - 1, 1)];
    const std::size_t index = rowOf(code);
    if (code == '?' || code == ':' || index == optionCount)
      return usageError(complaint(code, word));
    const OptionRow& row = optionTable[index];
    const std::string name = longIndex >= 0 ? longName(row) : nameAsGiven(row, "");
    if (seen[index]) return usageError("option '" + name + "' given twice");
    seen[index] = true;
    const std::string_view value = optarg != nullptr ? optarg : "";
    if (row.apply == nullptr) {
      commandLine.answers.push_back(GivenAnswer{row.question, std::string(value)});
    } else if (!row.apply(commandLine, value)) {
      return usageError("invalid value '" + std::string(value) + "' for '" + name + "'");
    }
  }
  commandLine.sources.assign(argv.begin() + optind, argv.begin() + argc);
  return commandLine;
}

namespace {
/// The destination path `path` as its question takes it: a directory that exists takes a
/// separator at its end, which the question asks for.
std::string asDestinationPath(std::string path) {
  struct stat info {};
  const bool separated =
      !path.empty() && std::string_view("\\/:").find(path.back()) != std::string_view::npos;
  if (!separated && !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    path += '/';
  }
  return path;
}
}  // namespace

std::vector<GivenAnswer> optionAnswers(const CommandLine& commandLine) {
  std::vector<GivenAnswer> answers = commandLine.answers;
  for (GivenAnswer& answer : answers) {
    if (answer.question == questions::destinationPath) answer.text = asDestinationPath(answer.text);
  }
  return answers;
}

std::vector<GivenAnswer> answersForSource(const CommandLine& commandLine,
                                          const std::string& source) {
  std::vector<GivenAnswer> answers = optionAnswers(commandLine);
  answers.push_back(GivenAnswer{questions::source, source});
  return answers;
}

std::string usageText() {
  constexpr std::size_t helpColumn = 30;
  std::string text = "Usage: " + std::string(programName) + " [OPTION]... [SOURCE]...\n";
  text +=
      "Tidies a text file into a cleaned copy (NAME.KVP) and/or onto the printer; each\n"
      "SOURCE is one whole run. Each option answers one question as if typed there;\n"
      "the other questions are asked.\n\n";
  for (const OptionRow& row : optionTable) {
    std::string line = optionColumn(row);
    line.resize(std::max(line.size() + 2, helpColumn), ' ');
    text += line + row.help + "\n";
  }
  text += "\nExit status:\n" + exitStatusLines();
  return text;
}

std::string versionText() {
  return std::string(programName) + " " VUZOVIRAZ_VERSION "\n";
}
