#pragma once
// The file naming: the source file, the destination directory and the output name.

#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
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

/// Asks for the source and, when a file is written, the destination directory; fills
/// sourceSpec and outputName as shown, sourceFile and outputFile as spelled. `sourceOperand`:
/// the host path the command line gave as this run's source; when the answer is that
/// operand as typed (in code page 437) and it names an existing file, the file is opened by
/// exactly that path and never taken as a mask for a "?" its conversion made. Quit on an
/// empty source answer. Error 5 or 7 at line 717 when a listing cannot run.
StageResult runFileNaming(Console& console, RunOptions& options,
                          const std::optional<std::string>& sourceOperand = std::nullopt);
