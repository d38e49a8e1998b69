#pragma once
// The run frame: title screen, dialog, naming, confirmation, processing and the normal end.

#include <optional>
#include <string>

class Console;
struct DialogRecord;
struct Devices;
class FailureTrap;
struct RunSettings;

/// The run's files as the person knows them, for the line on standard error: the source as
/// given (in the locale's character set), the destination's host path.
struct RunFilesShown {
  std::string source;
  std::string destination;
};

/// Runs the stages of one run in their fixed order, as `settings` say, and returns at the
/// normal end, with the screen cleared in colour 7. `sourceOperand`: the command line's
/// source of this run, as the host spells it (see runFileNaming). Errors leave as RunError
/// (after the trap routine when it was armed), a break as BreakRequest. `shown` gets the
/// files' names once they are known. `dialog` is made complete once the dialog and the file
/// naming have had their answers.
void runFrame(Console& console, Devices& devices, FailureTrap& trap, const RunSettings& settings,
              RunFilesShown& shown, DialogRecord& dialog,
              const std::optional<std::string>& sourceOperand = std::nullopt);
