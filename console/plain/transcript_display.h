#pragma once
// The screen as a plain transcript, for a run with no terminal at all, kept like a terminal's
// endless scrollback: every row the screen showed is written once, in order, as text without
// trailing blanks, as it was when it left the screen (scrolled off the top or cleared away);
// the rows still shown are written before anything else writes to the same output (a report,
// a child program) and at the end. A row rewritten before it leaves shows as it left. Row 25
// is written whenever it changed.

#include <cstdint>
#include <string>

#include "console/display.h"

class TranscriptDisplay : public Display, private RowSink {
 public:
  /// Writes the transcript to `fd` (standard output); the descriptor stays the caller's.
  explicit TranscriptDisplay(int fd) : fd_(fd) {}

  /// Writes the rows that left the screen and a changed status row.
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
  /// Writes the rows that a clearing of the screen is about to wipe out.
  void beforeClear(const Screen& screen) override;
  RowSink* rowSink() override { return this; }

 private:
  void rowScrollingOff(const Screen& screen) override;
  void areaClearing(const Screen& screen) override;

  /// The place of `row` in the run's sequence of scroll-area rows.
  std::uint64_t sequenceOf(const Screen& screen, int row) const;
  /// Takes the rows not yet written whose places are below `end`.
  void takeRowsBefore(const Screen& screen, std::uint64_t end);
  /// Takes the rows up to the cursor's row, that row too when it holds text.
  void takeRowsToCursor(const Screen& screen);
  /// Takes every row not yet written up to the last one that holds text or the cursor.
  void takeShownRows(const Screen& screen);
  void takeStatusRow(const Screen& screen);
  void writePending();

  int fd_;
  std::uint64_t nextRow_ = 1;  ///< place of the first row not yet written
  std::uint64_t base_ = 0;     ///< added to places after each clearing
  std::string status_;         ///< the status row as last written
  std::string pending_;        ///< rows taken and not yet written
};
