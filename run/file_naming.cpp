#include "run/file_naming.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/answer_conversion.h"
#include "base/host_encoding.h"
#include "base/program_steps.h"
#include "base/questions.h"
#include "console/answer_line.h"
#include "console/console.h"
#include "devices/command_shell.h"
#include "run/run_options.h"

namespace {
constexpr std::string_view directorySeparators = "\\/:";
constexpr std::string_view maskCharacters = "*?";
// The extension of the output name, as shown and as spelled for the host (where the program
// makes its files in lower case).
constexpr std::string_view shownExtension = ".KVP";
constexpr std::string_view spelledExtension = ".kvp";

/// Whether the value rule of the answer line would cut `value` short: a comma, a space at
/// either end, a quote at its start.
bool cutByValueRule(std::string_view value) {
  return value.find(',') != std::string_view::npos || value.starts_with(' ') ||
         value.ends_with(' ') || value.starts_with('"');
}

/// Lists the entries that match `answer` when it holds a mask; true when it listed.
bool listedMask(Console& console, const Text& answer) {
  if (!holdsMask(answer.view())) return false;
  const StepScope step(steps::listing);
  runCommand(console, Text("DIR ") + answer + Text(" /w/p"));
  console.moveCursor(Row(24), Column(1));
  console.endLine();
  console.endLine();
  return true;
}

/// Whether host path `path` names a file that exists and is no directory.
bool namesExistingFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

/// The source answer as typed, and the host path it stands for when it is the command line's
/// operand naming an existing file.
struct SourceAnswer {
  Text typed;
  std::optional<std::string> hostPath;
};

/// Asks for the source until it is a name or empty; empty means quit.
SourceAnswer askSource(Console& console, const std::optional<std::string>& operand) {
  const std::optional<OperandAnswer> given =
      operand ? std::optional<OperandAnswer>(operandAnswer(*operand)) : std::nullopt;
  for (;;) {
    console.writeText("Source filespec [d:\\path\\]filename.ext (use masks * or ? for DIRectory),");
    console.endLine();
    const Text answer = askAnswer(console, questions::source);
    if (answer.empty()) return {answer, std::nullopt};
    // A file the operand names is that file; else the operand's own "*" or "?" make it a
    // mask, and a "?" of the conversion does not.
    if (given && answer.view() == given->value) {
      const auto marks = [](std::string_view text) {
        return std::count(text.begin(), text.end(), '?');
      };
      const bool converted = marks(given->value) > marks(*operand);
      if (namesExistingFile(*operand) || (!holdsMask(*operand) && converted)) {
        return {answer, operand};
      }
    }
    if (!listedMask(console, answer)) return {answer, std::nullopt};
  }
}

bool endsWithSeparator(const Text& dir) {
  return directorySeparators.find(static_cast<char>(dir[dir.size() - 1])) != std::string_view::npos;
}

/// Asks for the destination directory until it is acceptable; answers it as typed, empty for
/// `sourceDir` (as shown), the default. A default that came from a host path is no mask.
Text askDestinationDir(Console& console, const Text& sourceDir, bool defaultMayList) {
  for (;;) {
    console.writeText("Destination path [d:\\path\\] (default=source path, use masks * or ?");
    console.endLine();
    const Text answer = askAnswer(console, questions::destinationPath);
    const Text dir = answer.empty() ? sourceDir : answer;
    if ((defaultMayList || !answer.empty()) && listedMask(console, dir)) continue;
    if (dir.empty() || endsWithSeparator(dir)) return answer;
    constexpr std::string_view refusal =
        "Path must end with a colon (:) or backslash (\\), enter again...";
    console.endLine();
    console.writeText(refusal);
    console.endLine();
    console.answerRefused(questions::destinationPath, refusal);
  }
}

/// The output file as the host is to find it: the destination answer `typedDir` (empty for
/// the source's own directory) and the source's base name, spelled as given.
FileName outputFileOf(const SourceAnswer& source, const Text& typedDir) {
  if (!source.hostPath) {
    const SourceParts typed = splitSourceSpec(source.typed.view());
    const Text dir = typedDir.empty() ? typed.sourceDir : typedDir;
    return FileName(dir.str() + typed.baseName.str() + std::string(spelledExtension),
                    FileName::Form::typed);
  }
  const SourceParts spelled = splitSourceSpec(*source.hostPath);
  const std::string dir = typedDir.empty() ? spelled.sourceDir.str()
                                           : HostEncoding::ofLocale().fromCp437(typedDir.view());
  return FileName(dir + spelled.baseName.str() + std::string(spelledExtension),
                  FileName::Form::host);
}
}  // namespace

bool holdsMask(std::string_view answer) {
  return answer.find_first_of(maskCharacters) != std::string_view::npos;
}

OperandAnswer operandAnswer(std::string_view operand) {
  const HostEncoding host = HostEncoding::ofLocale();
  std::string value = host.toCp437(operand);
  for (char& c : value) {
    if (static_cast<unsigned char>(c) < ' ') c = '?';  // a control would act on the answer line
  }
  if (!cutByValueRule(value)) return {host.fromCp437(value), value};
  std::replace(value.begin(), value.end(), '"', '?');
  return {"\"" + host.fromCp437(value) + "\"", value};
}

SourceParts splitSourceSpec(std::string_view sourceSpec) {
  const std::size_t separator = sourceSpec.find_last_of(directorySeparators);
  const std::size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
  const std::string_view name = sourceSpec.substr(nameStart);
  const std::size_t leadingDots = std::min(name.find_first_not_of('.'), name.size());
  const std::size_t dot = name.rfind('.');
  const std::size_t baseLength =
      dot == std::string_view::npos || dot < leadingDots ? name.size() : dot;
  return {Text(name.substr(0, baseLength)), Text(sourceSpec.substr(0, nameStart))};
}

StageResult runFileNaming(Console& console, RunOptions& options,
                          const std::optional<std::string>& sourceOperand) {
  const SourceAnswer source = askSource(console, sourceOperand);
  if (source.typed.empty()) return StageResult::quit;
  options.sourceSpec = capitals(source.typed);
  options.sourceFile = source.hostPath ? FileName(*source.hostPath, FileName::Form::hostPath)
                                       : FileName(source.typed);
  console.endLine();
  if (options.writeFile == Text("N") || options.printMode == Text("T")) return StageResult::goOn;
  if (options.filter) {
    options.outputName = Text("-");  // standard output: no destination question
    return StageResult::goOn;
  }

  const SourceParts shown = splitSourceSpec(options.sourceSpec.view());
  const Text typedDir = askDestinationDir(console, shown.sourceDir, !source.hostPath);
  const Text destinationDir = capitals(typedDir.empty() ? shown.sourceDir : typedDir);
  options.outputName = destinationDir + shown.baseName + Text(shownExtension);
  options.outputFile = outputFileOf(source, typedDir);
  console.endLine();
  console.endLine();
  console.setColour(colours::lightGrey);
  return StageResult::goOn;
}
