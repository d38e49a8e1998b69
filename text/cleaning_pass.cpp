#include "text/cleaning_pass.h"

#include "console/console.h"
#include "devices/devices.h"
#include "base/program_lines.h"
#include "text/abort_key.h"
#include "text/characters.h"
#include "text/line_classifier.h"
#include "text/line_layout.h"
#include "text/line_report.h"
#include "text/pass_settings.h"

namespace {

/// One pass over the source: the options it reads, its blank rule and its layout buffers.
class CleaningPass {
 public:
  CleaningPass(Console& console, Devices& devices, const PassSettings& settings,
               std::int16_t minimumIndent, std::int16_t leftMargin)
      : console_(console),
        devices_(devices),
        writeFile_(settings.writeFile),
        printLines_(settings.printLines),
        minimumIndent_(minimumIndent),
        leftMargin_(leftMargin),
        blankRule_(settings.blankLimit, settings.removeDoubleSpacing) {}

  /// Reads and handles every line; true when Esc ended the pass.
  bool run() {
    while (true) {
      const Step step = atLine(lines::passRead, [this] { return nextLine(); });
      if (step != Step::goOn) return step == Step::aborted;
    }
  }

 private:
  enum class Step { goOn, ended, aborted };

  /// Reads and handles one line: the end test, the read, the look for Esc and the line.
  Step nextLine() {
    if (devices_.files.atEndOfFile(sourceChannel)) return Step::ended;
    devices_.files.readLine(sourceChannel, line_);
    lineNumber_ = nextLineNumber(lineNumber_);
    if (isAbortKey(console_.pollKey())) return Step::aborted;  // the line just read is left alone
    handle(line_);
    return Step::goOn;
  }

  void handle(const Text& line) {
    const LineClass found = classifyLine(line.view());
    const std::string_view kept = found.blank ? blankMarker : prunedLine(line.view(), found);
    if (found.controlCount > 0) {
      showLineReport(console_, lineNumber_, tags::pruned, colours::lightMagenta);
    }
    if (blankRule_.deletes(found)) {
      showLineReport(console_, lineNumber_, tags::deleted, colours::yellow);
      return;
    }
    if (found.blank) {
      console_.setColour(colours::lightGrey);
      writeLineReport(console_, lineNumber_, tags::blank);  // the echo ends this screen line
    }
    const LayoutRequest request{leftMargin_, minimumIndent_, lineNumber_, found.controlCount};
    send(layout_.layOut(console_, kept, request));
  }

  /// Writes the output text to the destination and the printer, as the options ask.
  void send(const Text& output) {
    if (writeFile_) {
      atLine(lines::fileWrite, [&] { devices_.files.writeLine(destinationChannel, output); });
    }
    if (printLines_) atLine(lines::printing, [&] { devices_.printer.printLine(output); });
  }

  Console& console_;
  Devices& devices_;
  bool writeFile_;
  bool printLines_;
  std::int16_t minimumIndent_;
  std::int16_t leftMargin_;
  BlankRule blankRule_;
  LineLayout layout_;
  Text line_;  ///< the line just read, its room kept from one line to the next
  std::int16_t lineNumber_ = 0;
};
}  // namespace

bool runCleaningPass(Console& console, Devices& devices, const PassSettings& settings,
                     std::int16_t minimumIndent, std::int16_t leftMargin) {
  {
    const LineScope step(lines::passOpen);
    devices.files.openForReading(sourceChannel, settings.sourceSpec);
  }
  console.endLine();
  if (settings.writeFile) {
    const LineScope step(lines::destinationOpen);
    devices.files.openForWriting(destinationChannel, settings.outputName);
  }
  return CleaningPass(console, devices, settings, minimumIndent, leftMargin).run();
}
