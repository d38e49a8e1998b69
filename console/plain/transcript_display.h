#pragma once
// The screen as a plain transcript, for a run with no terminal at all: every screen row is
// written once, as text without trailing blanks, when the cursor leaves it or the run ends.

#include <cstdint>
#include <string>

#include "console/display.h"

class TranscriptDisplay : public Display {
 public:
  /// Writes the transcript to `fd` (standard output); the descriptor stays the caller's.
  explicit TranscriptDisplay(int fd) : fd_(fd) {}

  /// Writes the rows the cursor has left since the last frame, and a changed status row.
  void present(const Screen& screen, Urgency urgency) override;
  /// A transcript has no cursor to ask for.
  std::optional<CellPosition> cursorPosition() override { return std::nullopt; }
  void handOver(const Screen& screen) override { finishRows(screen); }
  void takeBack() override {}
  /// Writes every row not yet written, the cursor's own row included.
  void releaseForReport(const Screen& screen) override { finishRows(screen); }
  /// Writes the rows that a clearing of the screen is about to wipe out.
  void beforeClear(const Screen& screen) override;

 private:
  /// The place of `row` in the run's sequence of scroll-area rows.
  std::uint64_t sequenceOf(const Screen& screen, int row) const;
  void writeRowsBefore(const Screen& screen, std::uint64_t end);
  void writeStatusRow(const Screen& screen);
  void finishRows(const Screen& screen);
  void writeRow(const Screen& screen, int row);

  int fd_;
  std::uint64_t nextRow_ = 1;  ///< sequence number of the first row not yet written
  std::uint64_t base_ = 0;     ///< added to sequence numbers after each clearing
  std::string status_;         ///< the status row as last written
};
