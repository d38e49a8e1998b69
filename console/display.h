#pragma once
// What the console needs from the machine to show the screen: a terminal, a plain
// transcript, or a test double.

#include <unistd.h>

#include <optional>
#include <string_view>

#include "base/write_all.h"
#include "console/screen.h"

/// How soon a frame must reach the person.
enum class Urgency {
  whenDue,  ///< during processing: may be skipped when a frame went out very lately
  now,      ///< before a wait for a key, a hand-over, a report or the end: always drawn
};

class Display {
 public:
  virtual ~Display() = default;
  /// Brings what the person sees up to date with `screen` (cells, colours, cursor, bells).
  virtual void present(const Screen& screen, Urgency urgency) = 0;
  /// Whether present(screen, Urgency::whenDue) now would look at the screen; while it would
  /// not, the screen may lag behind what was done (nobody sees it).
  virtual bool frameDue() const { return true; }
  /// Where the terminal's own cursor stands, or nullopt when that cannot be learnt in time.
  virtual std::optional<CellPosition> cursorPosition() = 0;
  /// The last frame before a report or the end of the run; a transcript also writes every
  /// row the screen still shows.
  virtual void presentLast(const Screen& screen) { present(screen, Urgency::now); }
  /// Gives the terminal to a child program (normal mode, cursor shown at the model's cursor).
  virtual void handOver(const Screen& screen) = 0;
  /// Takes the terminal back after the child ended; what the child drew stays on the screen.
  virtual void takeBack() = 0;
  /// Prepares for plain text written to standard output after the model's last frame (the
  /// error report, the key prompt): drawn up to date, cursor at the model's cursor.
  virtual void releaseForReport(const Screen& screen) = 0;
  /// Writes plain text that follows the model's last frame (the error report, the key
  /// prompt) where the display's text goes: standard output, unless the display says else.
  virtual void writeAfterLastFrame(std::string_view text) { writeAll(STDOUT_FILENO, text); }
  /// Whether the report and the key prompt may follow as plain text on standard output.
  virtual bool showsReports() const { return true; }
  /// Draws frames again after plain text was written (a report): the next source's run.
  virtual void reclaim(const Screen& /*screen*/) {}
  /// Called just before the whole screen is cleared (a transcript keeps what would be lost).
  virtual void beforeClear(const Screen& /*screen*/) {}
  /// Where the rows that leave the screen go, or nullptr when the display needs them not.
  virtual RowSink* rowSink() { return nullptr; }
};
