#include "text/cleaning_pass.h"

#include "base/program_lines.h"
#include "console/console.h"
#include "devices/devices.h"
#include "text/line_layout.h"
#include "text/line_preparer.h"
#include "text/line_report.h"
#include "text/pass_settings.h"
#include "text/source_lines.h"

namespace {

/// One pass over the source: lines prepared (on a thread of their own where the source
/// allows it), then shown and sent in order on this one.
class CleaningPass {
 public:
  CleaningPass(Console& console, Devices& devices, const PassSettings& settings,
               std::int16_t minimumIndent, std::int16_t leftMargin)
      : console_(console),
        devices_(devices),
        writeFile_(settings.writeFile),
        printLines_(settings.printLines),
        preparer_(settings, minimumIndent, leftMargin) {}

  /// Reads and handles every line; true when Esc ended the pass.
  bool run() {
    return readSourceLinesAhead(console_, devices_.files, lines::passRead, line_, preparer_,
                                [this](const PreparedBatch& batch, const PreparedLine& line) {
                                  show(batch, line);
                                  return LineVerdict::more;
                                });
  }

 private:
  /// The reports, the echo and the output of one prepared line.
  void show(const PreparedBatch& batch, const PreparedLine& line) {
    if (line.pruned) showLineReport(console_, line.number, tags::pruned, colours::lightMagenta);
    if (line.deleted) {
      showLineReport(console_, line.number, tags::deleted, colours::yellow);
      return;
    }
    if (line.blank) {
      console_.setColour(colours::lightGrey);
      writeLineReport(console_, line.number, tags::blank);  // the echo ends this screen line
    }
    LineLayout::show(console_, line, batch);
    send(batch, line);
  }

  /// Writes the output text to the destination, its line break that of the source's lines,
  /// and to the printer, which always takes carriage return and line feed; as the options ask.
  void send(const PreparedBatch& batch, const PreparedLine& line) {
    if (writeFile_) {
      atLine(lines::fileWrite,
             [&] { devices_.files.writeLine(destinationChannel, batch.text(line.output)); });
    }
    if (printLines_) {
      atLine(lines::printing, [&] { devices_.printer.printLine(batch.text(line.printed)); });
    }
  }

  Console& console_;
  Devices& devices_;
  bool writeFile_;
  bool printLines_;
  // The preparer changes at every line, on the thread that prepares lines ahead while that
  // runs: it lives on cache lines of its own, away from what this thread reads at every line.
  alignas(cacheLine) LinePreparer preparer_;
  alignas(cacheLine) Text line_;  ///< the room of a line that cannot be viewed where it lies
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
