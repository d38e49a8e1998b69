#include "console/plain/transcript_display.h"

#include <unistd.h>

#include <algorithm>
#include <array>

#include "base/cp437.h"

namespace {
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done <= 0) return;  // nobody reads the transcript any more: nothing to be done
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

/// The row's text without trailing blanks, in UTF-8.
std::string rowText(const Screen& screen, int row) {
  std::array<char, Screen::columns> codes{};
  std::string_view text = screen.rowCodes(Row(row), codes);
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  std::string line;
  for (const char code : text) line.append(cp437ToUtf8(static_cast<std::uint8_t>(code)));
  return line;
}
}  // namespace

std::uint64_t TranscriptDisplay::sequenceOf(const Screen& screen, int row) const {
  return base_ + screen.scrollCount() + static_cast<std::uint64_t>(row);
}

void TranscriptDisplay::present(const Screen& screen, Urgency /*urgency*/) {
  const int row = screen.row().value;
  if (row <= Screen::scrollRows) writeRowsBefore(screen, sequenceOf(screen, row));
  writeStatusRow(screen);
}

void TranscriptDisplay::writeRowsBefore(const Screen& screen, std::uint64_t end) {
  // Rows already scrolled off the top are gone; the first one still shown is row 1.
  for (std::uint64_t s = std::max(nextRow_, sequenceOf(screen, 1)); s < end; ++s) {
    writeRow(screen, static_cast<int>(s - sequenceOf(screen, 0)));
  }
  nextRow_ = std::max(nextRow_, end);
}

void TranscriptDisplay::writeRow(const Screen& screen, int row) {
  writeAll(fd_, rowText(screen, row) + "\n");
}

void TranscriptDisplay::writeStatusRow(const Screen& screen) {
  const std::string status = rowText(screen, Screen::rows);
  if (status == status_) return;
  status_ = status;
  if (!status.empty()) writeAll(fd_, status + "\n");
}

void TranscriptDisplay::finishRows(const Screen& screen) {
  const int row = std::min(screen.row().value, Screen::scrollRows);
  const bool cursorRowHoldsText = !rowText(screen, row).empty();
  writeRowsBefore(screen, sequenceOf(screen, row) + (cursorRowHoldsText ? 1 : 0));
  writeStatusRow(screen);
}

void TranscriptDisplay::beforeClear(const Screen& screen) {
  finishRows(screen);
  // After the clearing, row 1 is the next row of the transcript.
  base_ = nextRow_ - screen.scrollCount() - 1;
  status_.clear();
}
