#pragma once
// The option dialog: blank lines allowed, double-spacing removal, printing or test mode,
// and whether a destination file is written.

#include "run/stage_result.h"

class Console;
struct RunOptions;

/// Asks up to four questions and fills blankLimit, removeDoubleSpacing, printMode and
/// writeFile; quit when the first answer is negative. Error 6 or 13 at line 60.
StageResult runOptionDialog(Console& console, RunOptions& options);
