#include "text/cleaning_pass.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/program_steps.h"
#include "console/console.h"
#include "devices/devices.h"
#include "text/line_layout.h"
#include "text/line_preparer.h"
#include "text/line_report.h"
#include "text/pass_settings.h"
#include "text/shown_rows.h"
#include "text/source_lines.h"

namespace {

/// One pass over the source: lines prepared (on a thread of their own where the source
/// allows it), then shown and sent in order on this one.
class CleaningPass : LateRows {
 public:
  CleaningPass(Console& console, Devices& devices, const PassSettings& settings,
               Columns minimumIndent, LineColumn leftMargin)
      : console_(console),
        devices_(devices),
        writeFile_(settings.writeFile),
        printLines_(settings.printLines),
        preparer_(settings, minimumIndent, leftMargin) {
    console_.setLateRows(this);
  }
  ~CleaningPass() { console_.setLateRows(nullptr); }
  CleaningPass(const CleaningPass&) = delete;
  CleaningPass& operator=(const CleaningPass&) = delete;

  /// Reads and handles every line; true when Esc ended the pass.
  bool run() {
    bool aborted = false;
    try {
      aborted = readSourceLinesAhead(console_, devices_.files, steps::passRead, line_, preparer_,
                                     [this](const PreparedBatch& batch, const PreparedLine& line) {
                                       take(batch, line);
                                       return LineVerdict::more;
                                     });
    } catch (...) {
      showWaiting();  // only carried lines wait here: see take
      throw;
    }
    showWaiting();
    return aborted;
  }

 private:
  /// Rows that must follow a line whose rows are never built: the 24 rows of the scrolling
  /// area, and the one the first of them scrolled in from, which sets its blank cells.
  static constexpr std::size_t rowsShownAfterSkip = Screen::scrollRows + 1;

  /// A line sent but not shown yet, and the batch that holds its texts.
  struct Waiting {
    const PreparedBatch* batch;
    const PreparedLine* line;
  };

  /// Shows and sends one line. While nobody can see the screen, a line of plain rows written
  /// at the bottom of the screen is sent at once and shown later, and only if its rows can
  /// still be seen then: at the next look that needs a true screen (showLate), when a line
  /// must be shown at once, or at the end of the pass. A line waits in its own batch only
  /// while that batch is taken: every way out of the batch before its last line shows the
  /// waiting lines, and at its last line they are shown or carried into a batch of the pass.
  void take(const PreparedBatch& batch, const PreparedLine& line) {
    if (line.rows == 0 || !canWait() || !rowsTellable(line)) {
      showWaiting();
      show(batch, line);
    } else {
      waiting_.push_back({&batch, &line});
      try {
        if (!line.deleted) send(batch, line);
      } catch (...) {
        showWaiting();  // the screen as it stood when the sending failed
        throw;
      }
    }
    if (&line != &batch.lines.back()) return;
    // An error, or the end of the pass, comes next: with a true screen.
    if (batch.failure || batch.ended) {
      showWaiting();
    } else {
      carryWaiting();
    }
  }

  void showLate() override { showWaiting(); }

  /// True when lines may wait: the rows that leave the screen may pass unseen (nothing keeps
  /// them, or what keeps them takes their text), and the cursor stands where each plain line
  /// leaves it, at column 1 of row 24.
  bool canWait() const {
    if (!waiting_.empty()) return true;
    const Screen& screen = console_.screen();
    return screen.rowsMayPassUnseen() && screen.row() == Row(Screen::scrollRows) &&
           screen.column() == Column(1);
  }

  /// True when the rows of `line`, should they scroll off unseen, can be handed to what keeps
  /// the rows that leave the screen as their codes: not for an echo of UTF-8 clusters, which
  /// only the screen lays out cell by cell.
  bool rowsTellable(const PreparedLine& line) const {
    return !line.utf8Echo || !console_.screen().keepsRowsThatLeave();
  }

  /// The first waiting line that can still be seen: the lines before it scroll off under
  /// the rows of those behind them.
  std::size_t firstSeenWaiting() const {
    std::size_t seenFrom = waiting_.size();
    std::size_t rowsBehind = 0;
    while (seenFrom > 0 && rowsBehind < rowsShownAfterSkip) {
      rowsBehind += waiting_[--seenFrom].line->rows;
    }
    return seenFrom;
  }

  /// Counts the first `count` waiting lines as scrolled off (their rows, built once as text,
  /// go to what keeps them) and lets them go.
  void scrollWaiting(std::size_t count) {
    if (count == 0) return;
    std::uint64_t unseen = 0;
    const bool kept = console_.screen().keepsRowsThatLeave();
    unseenRows_.clear();
    for (std::size_t i = 0; i < count; ++i) {
      unseen += waiting_[i].line->rows;
      if (kept) appendShownRows(*waiting_[i].line, *waiting_[i].batch, unseenRows_);
    }
    console_.scrollUnseen(unseen, unseenRows_);
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count));
  }

  /// Shows the waiting lines: those that would scroll off unseen only count as scrolled.
  void showWaiting() {
    scrollWaiting(firstSeenWaiting());
    for (const Waiting& waiting : waiting_) showOnScreen(*waiting.batch, *waiting.line);
    waiting_.clear();
  }

  /// At the last line of a batch, whose texts go with it: the waiting lines that can still
  /// be seen are copied into a batch of the pass's own (their echoes only: they are sent).
  void carryWaiting() {
    scrollWaiting(firstSeenWaiting());
    if (waiting_.empty()) return;
    // The lines may wait in the carried batch itself: copied into the other one.
    carryIndex_ ^= 1;
    PreparedBatch& carried = carried_[carryIndex_];
    carried.clear();
    for (const Waiting& waiting : waiting_) {
      PreparedLine line = *waiting.line;
      line.echo = carried.keep(waiting.batch->text(waiting.line->echo));
      line.output = line.printed = BatchTextHandle{};
      carried.lines.push_back(line);
    }
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
      waiting_[i] = {&carried, &carried.lines[i]};
    }
  }

  /// The reports, the echo and the output of one prepared line.
  void show(const PreparedBatch& batch, const PreparedLine& line) {
    showOnScreen(batch, line);
    if (!line.deleted) send(batch, line);
  }

  /// The reports and the echo of one prepared line.
  void showOnScreen(const PreparedBatch& batch, const PreparedLine& line) {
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
  }

  /// Writes the output text to the destination, its line break that of the source's lines,
  /// and to the printer, which always takes carriage return and line feed; as the options ask.
  void send(const PreparedBatch& batch, const PreparedLine& line) {
    if (writeFile_) {
      atStep(steps::fileWrite,
             [&] { devices_.files.writeLine(destinationChannel, batch.text(line.output)); });
    }
    if (printLines_) {
      atStep(steps::printing, [&] { devices_.printer.printLine(batch.text(line.printed)); });
    }
  }

  Console& console_;
  Devices& devices_;
  bool writeFile_;
  bool printLines_;
  LinePreparer preparer_;
  Text line_;  ///< the room of a line that cannot be viewed where it lies
  std::vector<Waiting> waiting_;  ///< lines sent, not yet shown
  PreparedBatch carried_[2];      ///< the waiting lines of batches that are gone
  int carryIndex_ = 0;
  std::string unseenRows_;  ///< the text of the rows that scroll off unseen, for what keeps them
};
}  // namespace

bool runCleaningPass(Console& console, Devices& devices, const PassSettings& settings,
                     Columns minimumIndent, LineColumn leftMargin) {
  {
    const StepScope step(steps::passOpen);
    // The survey decided the line ends and the encoding; the second read keeps them.
    devices.files.openForReading(sourceChannel, settings.sourceFile,
                                 fixedChoice(settings.lineEnds),
                                 fixedChoice(settings.rules.encoding));
    // A source replaced or changed since the survey read it would be cleaned by a margin
    // measured on other lines: nothing is written.
    if (settings.sourceRead && !(devices.files.version(sourceChannel) == *settings.sourceRead)) {
      raiseError(errors::pathFileAccessError);
    }
    // A change while the pass reads shows in the bytes: the first block that differs from
    // the survey's is an error, before any of its lines is handled.
    if (settings.sourceBytes) devices.files.reader(sourceChannel).holdTo(*settings.sourceBytes);
  }
  console.endLine();
  devices.printer.setRules(settings.rules.encoding, settings.rules.tabStops);
  if (settings.writeFile) {
    const StepScope step(steps::destinationOpen);
    devices.files.openForWriting(destinationChannel, settings.outputFile, settings.lineEnds);
    // The source's byte-order mark belongs to no line: it opens the destination as it did
    // the source.
    if (settings.byteOrderMark) devices.files.writeText(destinationChannel, byteOrderMark);
  }
  return CleaningPass(console, devices, settings, minimumIndent, leftMargin).run();
}
