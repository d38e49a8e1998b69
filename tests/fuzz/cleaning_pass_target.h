#pragma once
// Fuzz target: any bytes as the source of a whole processing stage (margin survey, then the
// cleaning pass with options taken from the input) writing a destination file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "../support/test_console.h"
#include "devices/devices.h"
#include "devices/printer.h"
#include "base/run_error.h"
#include "fuzz_support.h"
#include "text/pass_settings.h"
#include "text/cleaning_pass.h"
#include "text/margin_survey.h"

namespace cleaning_pass {

constexpr int largestMargin = 20;

/// The printer of a run that prints nothing: any use of it is a finding.
class UnusedPrinter : public PrinterSink {
 public:
  void open() override { require(false, "the printer was opened with printing off"); }
  void send(std::uint8_t) override { require(false, "a byte was printed with printing off"); }
  void close() override {}
};

/// Byte 1: the blank-line limit (signed); byte 2: double-spacing removal (bit 0) and the
/// margin (the rest, 1 to 20); then the source file.
inline PassSettings optionsFrom(FuzzInput& in, std::int16_t& leftMargin) {
  PassSettings options;
  options.blankLimit = static_cast<std::int8_t>(in.byte());
  const std::uint8_t flags = in.byte();
  options.removeDoubleSpacing = (flags & 1) != 0;
  leftMargin = static_cast<std::int16_t>(1 + (flags >> 1) % largestMargin);
  options.writeFile = true;
  options.sourceSpec = Text(scratch().file("source"));
  options.sourceFile = options.sourceSpec;
  options.outputFile = Text(scratch().file("source.kvp"));
  return options;
}

/// The destination holds whole lines (each ended by the line end of `rule`) and never a zero
/// byte or byte 26.
inline void checkDestination(const std::string& written, LineEndRule rule) {
  require(written.empty() || written.ends_with(lineEndOf(rule)),
          "the destination ends inside a line");
  require(written.find('\0') == std::string::npos, "a zero byte in the destination");
  require(written.find('\x1a') == std::string::npos, "byte 26 in the destination");
}

inline void checkCursor(const Screen& screen) {
  const CellPosition cursor = screen.visibleCursor();
  require(cursor.row.value >= 1 && cursor.row.value <= Screen::rows && cursor.column.value >= 1 &&
              cursor.column.value <= Screen::columns,
          "cursor off the screen after the pass");
}

/// Survey and pass, closing the files between and after them as the run frame does, the
/// pass keeping the line ends the survey found; answers them.
inline LineEndRule process(TestConsole& console, Devices& devices, PassSettings options,
                           std::int16_t leftMargin) {
  const SurveyResult survey =
      surveyMargin(console.console, devices, options.sourceFile, LineEndChoice::automatic);
  options.lineEnds = survey.lineEnds;
  devices.closeAllFiles();
  require(!survey.aborted, "the survey aborted with no key pressed");
  require(survey.minimumIndent >= Columns{0} && survey.minimumIndent <= Columns{256},
          "minimumIndent off");
  const bool aborted =
      runCleaningPass(console.console, devices, options, survey.minimumIndent,
                      LineColumn{leftMargin});
  devices.closeAllFiles();
  require(!aborted, "the pass aborted with no key pressed");
  return survey.lineEnds;
}

inline void run(std::string_view bytes) {
  FuzzInput in(bytes);
  std::int16_t leftMargin = 1;
  const PassSettings options = optionsFrom(in, leftMargin);
  writeBytes(options.sourceSpec.str(), in.rest());
  writeBytes(options.outputFile.spelling, "old contents\r\n");
  TestConsole console;
  Devices devices{{}, Printer(std::make_unique<UnusedPrinter>())};
  try {
    const LineEndRule rule = process(console, devices, options, leftMargin);
    checkDestination(readBytes(options.outputFile.spelling), rule);
  } catch (const RunError&) {
    devices.closeAllFiles();
  }
  checkCursor(console.console.screen());
}

}  // namespace cleaning_pass
