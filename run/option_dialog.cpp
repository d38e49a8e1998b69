/*
 * Puts the opening questions in a fixed order and stores the answers in the RunOptions that file
 * naming, confirmation and the cleaning pass read later. The blank limit comes first because the
 * double-spacing step tests it and may raise it. A negative limit ends the dialog before anything
 * else is asked.
 */
#include "run/option_dialog.h"

#include "base/answer_conversion.h"
#include "base/program_steps.h"
#include "base/questions.h"
#include "console/answer_line.h"
#include "console/console.h"
#include "run/run_options.h"

namespace {

/// The first letter of the answer to `prompt`, with "y" made "Y".
Text askLetter(Console& console, std::string_view prompt) {
  Text letter = firstLetter(askAnswer(console, prompt));
  return letter == Text("y") ? Text("Y") : letter;
}

bool askBlankLimit(Console& console, RunOptions& options) {
  const Text answer = askAnswer(console, questions::blankLines);
  // Enter alone means 2, while a typed 0 stays 0 and later suppresses the double-spacing question.
  if (answer.empty()) {
    options.blankLimit = 2;
  } else {
    const StepScope step(steps::blankLimitAnswer);
    options.blankLimit = nearestInteger(numericValue(answer));
  }
  if (options.blankLimit < 0) return false;
  console.endLine();
  return true;
}

// With a limit of 0 nothing is asked: removeDoubleSpacing is still empty, so it falls through to
// "N" and the limit stays 0.
void askDoubleSpacing(Console& console, RunOptions& options) {
  if (options.blankLimit != 0) {
    console.setColour(colours::yellow);
    console.writeText("Do not select removal of double line spacing unless you know");
    console.endLine();
    console.writeText("all or part of the source file is double line spaced.");
    console.endLine();
    console.setColour(colours::lightGrey);
    console.endLine();
    options.removeDoubleSpacing = askLetter(console, questions::doubleSpacing);
    console.endLine();
  }
  if (!(options.removeDoubleSpacing == Text("Y"))) {
    options.removeDoubleSpacing = "N";
    return;
  }
  // The allowance counts the single blank line of double spacing, which is always dropped.
  const StepScope step(steps::blankLimitAnswer);
  // The limit is 16 bits wide, so 32767 has no successor; otherwise an answer of 2 becomes 3 here.
  if (options.blankLimit == INT16_MAX) raiseError(errors::overflow);
  ++options.blankLimit;
}

void askOutputs(Console& console, RunOptions& options) {
  const Text letter = askLetter(console, questions::print);
  console.endLine();
  // Both cases are tested because askLetter capitalizes only "y". writeFile stays empty, which
  // passSettings reads as no file.
  if (letter == Text("t") || letter == Text("T")) {
    options.printMode = "T";
    return;
  }
  if (!(letter == Text("Y"))) {
    options.printMode = "N";
    options.writeFile = "Y";  // a run that neither prints nor tests always writes a file
    return;
  }
  options.printMode = "Y";
  if (options.filter) {
    options.writeFile = "Y";  // the text goes to standard output all the same
    return;
  }
  const Text destination = askLetter(console, questions::destinationFile);
  console.endLine();
  options.writeFile = destination == Text("Y") ? "Y" : "N";
}
}  // namespace

StageResult runOptionDialog(Console& console, RunOptions& options) {
  if (!askBlankLimit(console, options)) return StageResult::quit;
  askDoubleSpacing(console, options);
  askOutputs(console, options);
  return StageResult::goOn;
}
