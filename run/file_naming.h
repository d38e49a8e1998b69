#pragma once
// The file naming: the source file, the destination directory and the output name.

#include <optional>
#include <string>
#include <string_view>

#include "base/bounded_text.h"
#include "run/stage_result.h"

class Console;
struct RunOptions;

/// The parts of a source name: what is cut away in front of the base name.
struct SourceParts {
  Text baseName;   ///< after the last "\", "/" or ":", cut at the last "." of what is left
  Text sourceDir;  ///< drive and directory with their final separator, or empty
};

/// Splits the source name `sourceSpec` (typed, or a host path) into its directory and base
/// name. The "." that cuts is the last one of the file name; the dots it begins with are part
/// of the name, so that a hidden file keeps its name whole.
SourceParts splitSourceSpec(std::string_view sourceSpec);

/// The command line's source `operand` (a host path) as its question is given it.
struct OperandAnswer {
  /// What is typed, in the host's character set: the operand with "?" for each character
  /// code page 437 lacks and for each control, between quotes where a comma or a space at an
  /// end would cut the answer's value short (a quote inside it then "?" too).
  std::string typed;
  /// The answer's value that typing it gives, in code page 437.
  std::string value;
};
OperandAnswer operandAnswer(std::string_view operand);

/// Whether `answer` holds a mask character ("*" or "?").
bool holdsMask(std::string_view answer);

/// Asks for the source and, when a file is written, the destination directory; fills
/// sourceSpec and outputName as shown, sourceFile and outputFile as spelled. `sourceOperand`:
/// the host path the command line gave as this run's source; when the answer is that
/// operand as given (operandAnswer) and it names an existing file, whatever its characters,
/// the file is opened by exactly that path. So is a missing one that holds no mask character
/// of its own but a character code page 437 lacks: it is a missing file (error 53), never a
/// mask for a "?" its conversion made. Quit on an empty source answer. Error 5 or 7 at line 717 when a listing cannot run.
StageResult runFileNaming(Console& console, RunOptions& options,
                          const std::optional<std::string>& sourceOperand = std::nullopt);
