#include "run/command_line.h"

#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>

#include "base/ascii.h"
#include "base/message_quoting.h"
#include "base/questions.h"
#include "run/exit_status.h"
#include "run/file_naming.h"

#ifndef VUZOVIRAZ_VERSION
#define VUZOVIRAZ_VERSION "unknown"
#endif

namespace {
constexpr std::string_view programName = "vuzoviraz";

/// What an option that is a setting does with its value; false refuses the value.
using ApplySetting = bool (*)(CommandLine& commandLine, std::string_view value);

/// What a value means for the rules between options ("y", "t", "0", ...), or nullopt when
/// the option refuses it.
using ValueMeaning = std::optional<std::string> (*)(std::string_view value);

struct OptionRow {
  const char* longName;
  char shortName;             ///< '\0': the long form only
  const char* valueName;      ///< nullptr: the option takes no value
  std::string_view question;  ///< the question its value answers; empty for a setting
  ApplySetting apply;         ///< a setting's effect; nullptr for an answer
  ValueMeaning meaning;       ///< an answer's check; nullptr takes any text
  const char* help;
};

/// A whole number from `low` to `high`, digits only; its meaning is its decimal form.
template <int low, int high>
std::optional<std::string> wholeNumber(std::string_view value) {
  if (value.empty()) return std::nullopt;
  int number = 0;
  for (const char digit : value) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
    if (number > high) return std::nullopt;  // before it could outgrow an int
  }
  if (number < low) return std::nullopt;
  return std::to_string(number);
}

struct Word {
  std::string_view word;
  std::string_view meaning;
};

/// Whether `value` is the word `word` (in lower case) in any case of its letters.
bool isWord(std::string_view value, std::string_view word) {
  return value.size() == word.size() &&
         std::equal(value.begin(), value.end(), word.begin(),
                    [](char a, char b) { return ascii::lower(a) == b; });
}

/// The meaning of `value` among `words`, in any case of its letters.
std::optional<std::string> wordAmong(std::span<const Word> words, std::string_view value) {
  for (const Word& known : words) {
    if (isWord(value, known.word)) return std::string(known.meaning);
  }
  return std::nullopt;
}

constexpr Word yesNoWords[] = {{"y", "y"}, {"yes", "y"}, {"n", "n"}, {"no", "n"}};
constexpr Word printWords[] = {{"y", "y"},  {"yes", "y"}, {"n", "n"},
                               {"no", "n"}, {"t", "t"},   {"test", "t"}};

std::optional<std::string> yesOrNo(std::string_view value) {
  return wordAmong(yesNoWords, value);
}
std::optional<std::string> printChoice(std::string_view value) {
  return wordAmong(printWords, value);
}

bool answerEverything(CommandLine& commandLine, std::string_view) {
  commandLine.settings.answerEverything = true;
  return true;
}
/// A value an option takes by name, and the choice it stands for.
template <typename Choice>
struct NamedChoice {
  std::string_view name;
  Choice choice;
};

/// Sets `into` to the choice `value` names in `table`, in any case of its letters; false
/// when it names none.
template <typename Choice, std::size_t count>
bool pickNamed(const NamedChoice<Choice> (&table)[count], std::string_view value, Choice& into) {
  for (const auto& known : table) {
    if (!isWord(value, known.name)) continue;
    into = known.choice;
    return true;
  }
  return false;
}

bool writeToStandardOutput(CommandLine& commandLine, std::string_view) {
  commandLine.settings.filter = true;
  commandLine.settings.answerEverything = true;
  return true;
}
bool refuseExistingDestinations(CommandLine& commandLine, std::string_view) {
  commandLine.settings.noClobber = true;
  return true;
}
bool breakEveryPart(CommandLine& commandLine, std::string_view) {
  commandLine.settings.breakAll = true;
  return true;
}
bool chooseLineEnds(CommandLine& commandLine, std::string_view value) {
  static constexpr NamedChoice<LineEndChoice> choices[] = {
      {"auto", LineEndChoice::automatic},
      {"dos", LineEndChoice::dos},
      {"unix", LineEndChoice::unix},
  };
  return pickNamed(choices, value, commandLine.settings.lineEnds);
}
bool chooseEncoding(CommandLine& commandLine, std::string_view value) {
  static constexpr NamedChoice<EncodingChoice> choices[] = {
      {"auto", EncodingChoice::automatic},
      {"cp437", EncodingChoice::cp437},
      {"utf-8", EncodingChoice::utf8},
  };
  return pickNamed(choices, value, commandLine.settings.encoding);
}
bool chooseTabStops(CommandLine& commandLine, std::string_view value) {
  const std::optional<std::string> stops = wholeNumber<1, 16>(value);
  if (!stops) return false;
  commandLine.settings.tabStops = Columns{std::stoi(*stops)};
  return true;
}
bool keepLog(CommandLine& commandLine, std::string_view value) {
  commandLine.settings.logFile = value;
  return !value.empty();
}
bool beQuiet(CommandLine& commandLine, std::string_view) {
  commandLine.settings.quiet = true;
  return true;
}
bool useAlternateScreen(CommandLine& commandLine, std::string_view) {
  commandLine.settings.alternateScreen = true;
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

// Each option once; an answer's text is taken exactly as if typed at its question, once its
// check has let it through.
constexpr OptionRow optionTable[] = {
    {"blank-lines", 'b', "N", questions::blankLines, nullptr, wholeNumber<0, 32767>,
     "blank lines kept in a row, 0 to 32767 (default 2)"},
    {"double-spacing", 'd', "X", questions::doubleSpacing, nullptr, yesOrNo,
     "y drops double spacing's blank lines (default n)"},
    {"print", 'p', "X", questions::print, nullptr, printChoice,
     "y prints, t tests on the screen only (default n)"},
    {"destination-file", 'f', "X", questions::destinationFile, nullptr, yesOrNo,
     "y: the .KVP file too when printing (default n)"},
    {"to", 'o', "PATH", questions::destinationPath, nullptr, nullptr,
     "directory: one that exists, or ends in \\ / or :"},
    {"margin", 'm', "N", questions::margin, nullptr, wholeNumber<1, 20>,
     "left margin, 1 to 20 (default 1)"},
    {"yes",
     'y',
     nullptr,
     {},
     answerEverything,
     nullptr,
     "the rest get their defaults, Continue gets y"},
    {"stdout",
     'c',
     nullptr,
     {},
     writeToStandardOutput,
     nullptr,
     "the cleaned text to standard output, as --yes"},
    {"no-clobber",
     'n',
     nullptr,
     {},
     refuseExistingDestinations,
     nullptr,
     "an existing destination is refused (error 58)"},
    {"line-ends",
     '\0',
     "RULE",
     {},
     chooseLineEnds,
     nullptr,
     "source line ends: auto (default), dos or unix"},
    {"encoding",
     '\0',
     "ENC",
     {},
     chooseEncoding,
     nullptr,
     "source text: auto (default), cp437 or utf-8"},
    {"tabs", '\0', "N", {}, chooseTabStops, nullptr, "tab stops every N columns (1 to 16)"},
    {"break-all", '\0', nullptr, {}, breakEveryPart, nullptr, "long parts broken again until all fit"},
    {"log", '\0', "FILE", {}, keepLog, nullptr, "the plain transcript to FILE too, terminal or not"},
    {"quiet", 'q', nullptr, {}, beQuiet, nullptr, "no transcript on standard output"},
    {"alternate-screen",
     '\0',
     nullptr,
     {},
     useAlternateScreen,
     nullptr,
     "draw on the terminal's alternate screen"},
    {"help", 'h', nullptr, {}, askForHelp, nullptr, "show this help and exit"},
    {"version", '\0', nullptr, {}, askForVersion, nullptr, "show the name and version and exit"},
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
  if (optopt != 0) {
    return "unknown option " +
           quotedForMessage("-" + std::string(1, static_cast<char>(optopt)), PlainQuoting::single);
  }
  const std::string_view name = word.substr(0, word.find('='));
  return (prefixMatches(name.substr(2)) > 1 ? "ambiguous option " : "unknown option ") +
         quotedForMessage(name, PlainQuoting::single);
}

}  // namespace

std::string diagnostic(std::string_view message) {
  return std::string(programName) + ": " + std::string(message) + "\n";
}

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

namespace {
/// An option as given: its name as the command line wrote it, its value and that value's
/// meaning.
struct GivenOption {
  bool given = false;
  std::string name;
  std::string value;
  std::string meaning;
};

/// One option of a clash, by its short letter; an empty meaning stands for any value.
struct ClashPart {
  char option = '\0';
  std::string_view meaning;
};

/// Options that cannot go together: the first is refused when the others are given so.
struct Clash {
  ClashPart refused;
  ClashPart with[2];
  std::string_view reason;
};

constexpr std::string_view neverAsked = "its question is never asked";

// The options whose question the others make sure is never asked, and the filter mode's
// own: it writes no destination file, and test mode would leave it nothing to write.
constexpr Clash clashes[] = {
    {{'f', {}}, {{'p', "n"}}, neverAsked},
    {{'f', {}}, {{'p', "t"}}, neverAsked},
    {{'o', {}}, {{'p', "t"}}, neverAsked},
    {{'o', {}}, {{'p', "y"}, {'f', "n"}}, neverAsked},
    {{'d', {}}, {{'b', "0"}}, neverAsked},
    {{'f', {}}, {{'c', {}}}, "no destination file is written"},
    {{'o', {}}, {{'c', {}}}, "no destination file is written"},
    {{'n', {}}, {{'c', {}}}, "no destination file is written"},
    {{'p', "t"}, {{'c', {}}}, "test mode writes no text"},
};

std::size_t rowOfLetter(char letter) {
  for (std::size_t index = 0; index < optionCount; ++index) {
    if (optionTable[index].shortName == letter) return index;
  }
  return optionCount;
}

/// The option of `part` when it was given as the part says.
const GivenOption* matching(const GivenOption (&given)[optionCount], ClashPart part) {
  if (part.option == '\0') return nullptr;
  const GivenOption& option = given[rowOfLetter(part.option)];
  if (!option.given || (!part.meaning.empty() && option.meaning != part.meaning)) return nullptr;
  return &option;
}

/// "'-p n'": the option as given, with its value when it has one.
std::string shownAsGiven(const GivenOption& option) {
  return quotedForMessage(option.name + (option.value.empty() ? "" : " " + option.value),
                          PlainQuoting::single);
}

/// The message of the first clash among the options `given`, or nullopt.
std::optional<std::string> firstClash(const GivenOption (&given)[optionCount]) {
  for (const Clash& clash : clashes) {
    const GivenOption* refused = matching(given, clash.refused);
    if (refused == nullptr) continue;
    std::string others;
    bool all = true;
    for (const ClashPart part : clash.with) {
      if (part.option == '\0') continue;
      const GivenOption* other = matching(given, part);
      if (other == nullptr) all = false;
      if (other != nullptr) others += (others.empty() ? "" : " and ") + shownAsGiven(*other);
    }
    if (!all) continue;
    return shownAsGiven(*refused) + " cannot go with " + others + ": " +
           std::string(clash.reason);
  }
  return std::nullopt;
}

/// The sources, standard input's among them: "-", or none with -c when standard input is
/// no terminal. nullopt with `problem` set when they cannot be read so.
std::optional<std::vector<std::string>> sourcesOf(std::vector<std::string> sources,
                                                  const RunSettings& settings,
                                                  bool inputIsTerminal, std::string& problem) {
  const auto standardInputs = std::count(sources.begin(), sources.end(), standardInputSource);
  if (standardInputs > 0 && !settings.filter) {
    problem = "standard input as a SOURCE ('-') needs '--stdout'";
    return std::nullopt;
  }
  if (standardInputs > 1) {
    problem = "standard input ('-') given as a SOURCE twice";
    return std::nullopt;
  }
  if (settings.filter && sources.empty()) {
    if (inputIsTerminal) {
      problem = "'--stdout' needs a SOURCE when standard input is a terminal";
      return std::nullopt;
    }
    sources.emplace_back(standardInputSource);
  }
  return sources;
}
/// The message about the first SOURCE that is a mask naming no file, when nobody answers
/// (--yes, -c): the shell expands a mask it is given unquoted; nullopt when there is none.
std::optional<std::string> unexpandedMask(const std::vector<std::string>& sources,
                                          const RunSettings& settings) {
  if (!settings.answerEverything) return std::nullopt;  // a listing, and the question again
  for (const std::string& source : sources) {
    struct stat info {};
    if (source == standardInputSource || !holdsMask(source) || ::stat(source.c_str(), &info) == 0) {
      continue;
    }
    return "SOURCE " + quotedForMessage(source, PlainQuoting::single) +
           " is a mask that names no file: name the files, or leave the mask unquoted for "
           "the shell to expand";
  }
  return std::nullopt;
}
}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments, bool inputIsTerminal) {
  std::vector<std::string> words{std::string(programName)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  const std::vector<option> longTable = longOptions();
  const std::string shortTable = shortOptions();

  CommandLine commandLine;
  GivenOption given[optionCount] = {};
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
    if (given[index].given) return usageError("option '" + name + "' given twice");
    const std::string_view value = optarg != nullptr ? optarg : "";
    const std::string refusal =
        "invalid value " + quotedForMessage(value, PlainQuoting::single) + " for '" + name + "'";
    given[index] = GivenOption{true, name, std::string(value), std::string(value)};
    if (row.apply != nullptr) {
      if (!row.apply(commandLine, value)) return usageError(refusal);
      continue;
    }
    if (row.meaning != nullptr) {
      const std::optional<std::string> meaning = row.meaning(value);
      if (!meaning) return usageError(refusal);
      given[index].meaning = *meaning;
    }
    commandLine.answers.push_back(
        GivenAnswer{row.question, std::string(value), "'" + name + "'"});
  }
  if (commandLine.request != Request::runs) return commandLine;
  if (const std::optional<std::string> clash = firstClash(given)) return usageError(*clash);
  std::string problem;
  std::optional<std::vector<std::string>> sources =
      sourcesOf(std::vector<std::string>(argv.begin() + optind, argv.begin() + argc),
                commandLine.settings, inputIsTerminal, problem);
  if (!sources) return usageError(problem);
  if (const std::optional<std::string> mask = unexpandedMask(*sources, commandLine.settings)) {
    return usageError(*mask);
  }
  commandLine.sources = std::move(*sources);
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

GivenAnswer sourceAnswer(const std::string& source) {
  return GivenAnswer{questions::source, operandAnswer(source).typed, "SOURCE"};
}

std::string usageText() {
  constexpr std::size_t helpColumn = 30;
  std::string text = "Usage: " + std::string(programName) + " [OPTION]... [SOURCE]...\n";
  text +=
      "Tidies a text file into a cleaned copy (NAME.KVP) and/or onto the printer; each\n"
      "SOURCE is one run, with the dialog asked once. Each option answers one question\n"
      "as if typed there; the other questions are asked.\n\n";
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
