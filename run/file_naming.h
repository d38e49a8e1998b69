#pragma once
// The file naming: the source file, the destination directory and the output name.

#include "base/text.h"
#include "run/stage_result.h"

class Console;
struct RunOptions;

/// The parts of a source name as typed: what is cut away in front of the base name.
struct SourceParts {
  Text baseName;   ///< cut at the first "." and after the last "\" or ":"
  Text sourceDir;  ///< drive and directory with their final separator, or empty
};

/// Splits `sourceSpec` into its directory and base name.
SourceParts splitSourceSpec(const Text& sourceSpec);

/// Asks for the source and, when a file is written, the destination directory; fills
/// sourceSpec and outputName. Quit on an empty source answer. Error 5 or 7 at line 717
/// when a listing cannot run.
StageResult runFileNaming(Console& console, RunOptions& options);
