#include "text/cleaning_pass.h"

#include "console/console.h"
#include "devices/devices.h"
#include "base/program_lines.h"
#include "text/characters.h"
#include "text/line_classifier.h"
#include "text/line_layout.h"
#include "text/line_report.h"
#include "text/pass_settings.h"
#include "text/source_lines.h"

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
        lineEnds_(settings.lineEnds),
        minimumIndent_(minimumIndent),
        leftMargin_(leftMargin),
        blankRule_(settings.blankLimit, settings.removeDoubleSpacing) {}

  /// Reads and handles every line; true when Esc ended the pass.
  bool run() {
    return readSourceLines(console_, devices_.files, lines::passRead, line_,
                           [this](std::string_view line, std::int16_t number) {
                             lineNumber_ = number;
                             handle(line);
                             return LineVerdict::more;
                           });
  }

 private:
  void handle(std::string_view line) {
    const LineClass found = classifyLine(line);
    const std::string_view kept = found.blank ? blankMarker : prunedLine(line, found);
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
    layout_.layOut(console_, kept, request);
    send();
  }

  /// Writes the output text to the destination, its line break that of the source's lines,
  /// and to the printer, which always takes carriage return and line feed; as the options ask.
  void send() {
    if (writeFile_) {
      atLine(lines::fileWrite,
             [&] { devices_.files.writeLine(destinationChannel, layout_.output(lineEnds_)); });
    }
    if (printLines_) {
      atLine(lines::printing,
             [&] { devices_.printer.printLine(layout_.output(LineEndRule::dos)); });
    }
  }

  Console& console_;
  Devices& devices_;
  bool writeFile_;
  bool printLines_;
  LineEndRule lineEnds_;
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
    // The survey decided the line ends; the second read keeps them.
    devices.files.openForReading(sourceChannel, settings.sourceSpec,
                                 fixedChoice(settings.lineEnds));
  }
  console.endLine();
  if (settings.writeFile) {
    const LineScope step(lines::destinationOpen);
    devices.files.openForWriting(destinationChannel, settings.outputName, settings.lineEnds);
  }
  return CleaningPass(console, devices, settings, minimumIndent, leftMargin).run();
}
