#include "run/run_frame.h"

#include <new>

#include "base/program_steps.h"
#include "base/questions.h"
#include "console/answer_line.h"
#include "console/break_request.h"
#include "console/console.h"
#include "base/host_encoding.h"
#include "devices/devices.h"
#include "devices/host_names.h"
#include "failure/failure_trap.h"
#include "run/command_line.h"
#include "run/dialog_record.h"
#include "run/file_naming.h"
#include "run/option_dialog.h"
#include "run/run_options.h"
#include "text/abort_key.h"
#include "text/cleaning_pass.h"
#include "text/margin_survey.h"

namespace {
constexpr std::string_view versionText = "Version 3H - 4/12/91";
constexpr std::string_view quote = "\"";

void showTitle(Console& console) {
  console.setColour(colours::lightGrey);
  console.clearScreen();
  console.setColour(colours::yellow);
  console.advanceToColumn(21);
  console.writeText("-----===== V U Z O V I R A Z =====-----");
  console.endLine();
  console.endLine();
  console.setColour(colours::lightRed);
  console.advanceToColumn(51);
  console.writeText("March to April, 1991");
  console.endLine();
  console.advanceToColumn(51);
  console.writeText(versionText);
  console.endLine();
  console.endLine();
  console.endLine();
  console.setColour(colours::lightGrey);
}

/// What the summary line names after the destination, by printMode and writeFile.
std::string_view summaryTail(const RunOptions& options) {
  if (options.printMode == Text("T")) return "Test mode - screen only";
  if (!(options.printMode == Text("Y"))) return "";
  return options.writeFile == Text("Y") ? " & Printer" : "Printer";
}

/// Shows what will be done and asks to go on; only "Y" or "y" goes on.
bool confirmed(Console& console, const RunOptions& options) {
  console.writeText("Processing: ");
  console.writeText(quote);
  console.writeText(options.sourceSpec.view());
  console.writeText(quote);
  console.writeText(" -- to --> ");
  if (options.writeFile == Text("Y")) {
    console.writeText(quote);
    console.writeText(options.outputName.view());
    console.writeText(quote);
  }
  const std::string_view tail = summaryTail(options);
  if (!tail.empty()) console.writeText(tail);
  console.endLine();
  console.endLine();
  const Text answer = askAnswer(console, questions::confirmation);
  console.endLine();
  return answer == Text("Y") || answer == Text("y");
}

void showProcessingScreen(Console& console) {
  console.clearScreen();
  console.moveCursor(Row(25), Column(1));
  console.setColour(colours::lightRed);
  console.writeText("Press [ ESC ] to abort processing");
  console.setColour(colours::lightGrey);
  console.moveCursor(Row(1), Column(1));
  console.discardKeys();  // keys typed before this point never abort the processing
  console.setColour(colours::lightMagenta);
  console.writeText("Files OPEN");
  console.endLine();
  console.setColour(colours::lightGrey);
}

void printHeading(Devices& devices, const Text& sourceSpec) {
  const StepScope step(steps::printerHeading);
  devices.printer.printText("Filespec:  ");
  devices.printer.printLine(sourceSpec.view());
  devices.printer.printLine(" ");
}

/// The survey, the margin question and the cleaning pass; true when the operator aborted.
bool processFiles(Console& console, Devices& devices, PassSettings settings,
                  const SurveyReading& reading) {
  if (settings.printLines) printHeading(devices, settings.sourceSpec);
  const SurveyResult survey = surveyMargin(console, devices, settings.sourceFile, reading);
  if (survey.aborted) return true;
  const LineColumn leftMargin = askMargin(console, survey.minimumIndent);
  // The survey decided the line ends and the encoding; the pass keeps them.
  settings.lineEnds = survey.lineEnds;
  settings.rules = TextRules{survey.encoding, reading.tabStops};
  settings.byteOrderMark = survey.byteOrderMark;
  settings.sourceRead = survey.sourceRead;
  settings.sourceBytes = survey.sourceBytes;
  return runCleaningPass(console, devices, settings, survey.minimumIndent, leftMargin);
}

/// The processing stage inside the armed trap; an error there runs the trap routine.
bool runProcessing(Console& console, Devices& devices, FailureTrap& trap,
                   const RunOptions& options) {
  const PassSettings settings = passSettings(options);
  devices.keepPrinterOffRunFiles({settings.sourceFile, settings.writeFile
                                                           ? std::optional(settings.outputFile)
                                                           : std::nullopt});
  // A source that gives nothing yet is waited for until a signal, or Esc where keys are read.
  devices.files.watchWaits([&console] { return isAbortKey(console.pollKey()); });
  trap.armTrap();
  try {
    const bool aborted = processFiles(console, devices, settings,
                                      SurveyReading{options.lineEnds, options.encoding,
                                                    options.tabStops});
    {
      const StepScope step(steps::closing);
      devices.closeAllFiles();
      devices.finishPrintJob();  // a printout is whole only once its spooler ended well
    }
    trap.disarmTrap();
    return aborted;
  } catch (const RunError& error) {
    throw trap.handle(error, console, devices);
  } catch (const std::bad_alloc&) {
    // Memory for texts ran out: the error of an exhausted string space.
    throw trap.handle(RunError(errors::outOfStringSpace, currentStep()), console, devices);
  }
}

/// The closing lines, then the quit question unless `broken`: processing stopped by Ctrl-C
/// or Ctrl-Break ends the program as a break, with no question.
void showClosing(Console& console, bool aborted, bool broken) {
  console.setColour(colours::lightGrey);
  console.writeText("Files closed");
  console.endLine();
  console.endLine();
  if (aborted) {
    console.setColour(colours::lightRed);
    console.writeText("*** Program aborted ***");
    console.endLine();
    console.writeText("Files closed");
    console.endLine();
    console.endLine();
  }
  console.setColour(colours::lightGrey);
  if (broken) throw BreakRequest(false);
  console.endLine();
  askAnswer(console, questions::quit);
}

void normalEnd(Console& console) {
  console.clearScreen();
  console.setColour(colours::lightGrey);
}

/// `name` as the host's character set spells it.
std::string spelledForHost(const FileName& name, const HostEncoding& host) {
  return name.form == FileName::Form::typed ? host.fromCp437(name.spelling) : name.spelling;
}

/// The names the person knows the files of `options` by.
RunFilesShown filesShown(const RunOptions& options) {
  const HostEncoding host = HostEncoding::ofLocale();
  RunFilesShown shown{spelledForHost(options.sourceFile, host), {}};
  if (options.filter) {
    shown.destination = "standard output";
  } else if (options.writeFile == Text("Y")) {
    try {
      shown.destination = mapFileName(options.outputFile, host).path;
    } catch (const RunError&) {
      shown.destination = spelledForHost(options.outputFile, host);  // its opening will fail
    }
  }
  return shown;
}
}  // namespace

void runFrame(Console& console, Devices& devices, FailureTrap& trap, const RunSettings& settings,
              RunFilesShown& shown, DialogRecord& dialog,
              const std::optional<std::string>& sourceOperand) {
  console.startConsole();
  showTitle(console);
  RunOptions options;
  options.lineEnds = settings.lineEnds;
  options.encoding = settings.encoding;
  options.tabStops = settings.tabStops;
  options.filter = settings.filter;
  options.breakAll = settings.breakAll;
  if (runOptionDialog(console, options) == StageResult::quit ||
      runFileNaming(console, options, sourceOperand) == StageResult::quit) {
    normalEnd(console);
    return;
  }
  dialog.complete = true;
  if (!confirmed(console, options)) {
    normalEnd(console);
    return;
  }
  shown = filesShown(options);
  showProcessingScreen(console);
  const bool aborted = runProcessing(console, devices, trap, options);
  showClosing(console, aborted, aborted && console.takeBreakPolled());
  normalEnd(console);
}
