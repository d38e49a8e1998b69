#pragma once
// The screen as a plain transcript, for a run with no terminal at all or for its log, kept
// like a terminal's endless scrollback: every row the screen showed is written once, in
// order, as text without trailing blanks, as it was when it left the screen (scrolled off the
// top or cleared away); the rows still shown are written before anything else writes to the
// same output (a report, a child program) and at the end. A row rewritten before it leaves
// shows as it left. Row 25 is written whenever it changed.
//
// Rows gather and go out in large writes, on a thread of their own: at a wait for a key, a
// report, a child program, a clearing and the end, and while the screen changes fast
// whenever enough of them have gathered or a moment has passed since the last write. Before
// a wait for a key and a child program they have all been written.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/plain/transcript_writer.h"

/// One place a transcript goes: a descriptor (the caller's) and the name that a failed write
/// is told under.
struct TranscriptOutput {
  int fd;
  std::string name;  ///< "standard output", or the log's file name as given
};

class TranscriptDisplay : public Display, private RowSink {
 public:
  /// Writes the transcript to every one of `outputs`; with none, nothing is kept at all.
  /// A write that fails drops its output and ends the run (TerminationRequest): by SIGPIPE
  /// when the reader has gone, else with status 61 (a full device) or 57 and a message.
  explicit TranscriptDisplay(std::vector<TranscriptOutput> outputs);
  /// Writes the transcript to `fd` (standard output).
  explicit TranscriptDisplay(int fd) : TranscriptDisplay({{fd, "standard output"}}) {}

  /// Takes the rows that left the screen and a changed status row; writes them when due.
  void present(const Screen& screen, Urgency urgency) override;
  /// Writes every row still shown that holds text or lies above the cursor.
  void presentLast(const Screen& screen) override { releaseForReport(screen); }
  /// A transcript has no cursor to ask for.
  std::optional<CellPosition> cursorPosition() override { return std::nullopt; }
  /// Writes the rows up to the cursor's own, where the child's output follows.
  void handOver(const Screen& screen) override;
  void takeBack() override {}
  /// Writes every row still shown that holds text or lies above the cursor.
  void releaseForReport(const Screen& screen) override;
  /// Writes `text` after the rows, to every output (none under --quiet).
  void writeAfterLastFrame(std::string_view text) override;
  /// Writes the rows that a clearing of the screen is about to wipe out.
  void beforeClear(const Screen& screen) override;
  /// This transcript, or nullptr when it goes nowhere (rows need not be built then).
  RowSink* rowSink() override { return outputs_.empty() ? nullptr : this; }

 private:
  using Clock = std::chrono::steady_clock;
  /// Rows gathered beyond this many bytes go out at the next frame.
  static constexpr std::size_t writeSize = 64 * 1024;
  /// Rows gathered go out at the first frame this long after the last write.
  static constexpr std::chrono::milliseconds writeInterval{100};
  /// The room asked for in a pipe that the transcript goes to (the host's usual limit).
  static constexpr int pipeSize = 1024 * 1024;

  void rowScrollingOff(const Screen& screen) override;
  void areaClearing(const Screen& screen) override;
  bool takesRowTexts() const override { return true; }
  void rowsScrolledUnseen(const Screen& screen, std::string_view rows) override;

  /// The place of `row` in the run's sequence of scroll-area rows.
  std::uint64_t sequenceOf(const Screen& screen, int row) const;
  /// Takes the rows not yet written whose places are below `end`.
  void takeRowsBefore(const Screen& screen, std::uint64_t end);
  /// Takes the rows up to the cursor's row, that row too when it holds text.
  void takeRowsToCursor(const Screen& screen);
  /// Takes every row not yet written up to the last one that holds text or the cursor.
  void takeShownRows(const Screen& screen);
  void takeStatusRow(const Screen& screen);
  /// Hands the rows taken over to be written to every output; with `wait`, waits until they
  /// are written. Ends the run at a failure that an output met.
  void writePending(bool wait);

  std::vector<TranscriptOutput> outputs_;
  TranscriptWriter writer_;
  std::uint64_t nextRow_ = 1;  ///< place of the first row not yet written
  std::uint64_t base_ = 0;     ///< added to places after each clearing
  std::string statusCodes_;    ///< the status row's codes as last taken
  bool statusTold_ = true;     ///< whether those codes tell the row (it held no cluster)
  std::string status_;         ///< the status row as last taken, in UTF-8
  std::string pending_;        ///< rows taken and not yet written
  Clock::time_point lastWrite_{};
};
