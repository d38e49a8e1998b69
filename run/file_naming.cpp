#include "run/file_naming.h"

#include "base/answer_conversion.h"
#include "base/program_lines.h"
#include "base/questions.h"
#include "console/answer_line.h"
#include "console/console.h"
#include "devices/command_shell.h"
#include "run/run_options.h"

namespace {

/// Lists the entries that match `answer` when it holds a mask; true when it listed.
bool listedMask(Console& console, const Text& answer) {
  if (answer.view().find_first_of("*?") == std::string_view::npos) return false;
  const LineScope step(lines::listing);
  runCommand(console, Text("DIR ") + answer + Text(" /w/p"));
  console.moveCursor(Row(24), Column(1));
  console.endLine();
  console.endLine();
  return true;
}

/// Asks for the source until it is a name or empty; empty means quit.
Text askSource(Console& console) {
  for (;;) {
    console.writeText("Source filespec [d:\\path\\]filename.ext (use masks * or ? for DIRectory),");
    console.endLine();
    const Text answer = askAnswer(console, questions::source);
    if (answer.empty() || !listedMask(console, answer)) return answer;
  }
}

bool endsWithSeparator(const Text& dir) {
  const unsigned char last = dir[dir.size() - 1];
  return last == '\\' || last == ':';
}

/// Asks for the destination directory until it is acceptable; `sourceDir` is the default.
Text askDestinationDir(Console& console, const Text& sourceDir) {
  for (;;) {
    console.writeText("Destination path [d:\\path\\] (default=source path, use masks * or ?");
    console.endLine();
    Text answer = askAnswer(console, questions::destinationPath);
    if (answer.empty()) answer = sourceDir;
    if (listedMask(console, answer)) continue;
    const Text dir = capitals(answer);
    if (dir.empty() || endsWithSeparator(dir)) return dir;
    constexpr std::string_view refusal =
        "Path must end with a colon (:) or backslash (\\), enter again...";
    console.endLine();
    console.writeText(refusal);
    console.endLine();
    console.answerRefused(questions::destinationPath, refusal);
  }
}
}  // namespace

SourceParts splitSourceSpec(const Text& sourceSpec) {
  const std::string_view name = sourceSpec.view();
  const std::string_view base = name.substr(0, name.find('.'));
  const auto separator = base.find_last_of("\\:");
  if (separator == std::string_view::npos) return {Text(base), Text()};
  return {Text(base.substr(separator + 1)), Text(base.substr(0, separator + 1))};
}

StageResult runFileNaming(Console& console, RunOptions& options) {
  const Text answer = askSource(console);
  if (answer.empty()) return StageResult::quit;
  options.sourceAnswer = answer;
  options.sourceSpec = capitals(answer);
  console.endLine();
  if (options.writeFile == Text("N") || options.printMode == Text("T")) return StageResult::goOn;
  if (options.filter) {
    options.outputName = Text("-");  // standard output: no destination question
    return StageResult::goOn;
  }

  const SourceParts parts = splitSourceSpec(options.sourceSpec);
  const Text destinationDir = askDestinationDir(console, parts.sourceDir);
  options.outputName = destinationDir + parts.baseName + Text(".KVP");
  console.endLine();
  console.endLine();
  console.setColour(colours::lightGrey);
  return StageResult::goOn;
}
