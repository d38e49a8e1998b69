#include "console/plain/transcript_display.h"

#include <unistd.h>

#include <algorithm>
#include <array>

#include "base/cp437.h"
#include "base/write_all.h"

namespace {
/// The row's characters without trailing blanks.
std::string_view rowCodes(const Screen& screen, int row, std::array<char, Screen::columns>& codes) {
  const std::string_view text = screen.rowCodes(Row(row), codes);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

/// appendRow for a row where cells hold UTF-8 clusters: each glyph's picture, each cluster's
/// text once, at its first column.
void appendClusterRow(const Screen& screen, int row, std::string& out) {
  std::array<char, Screen::columns> codes{};
  const std::string_view text = rowCodes(screen, row, codes);  // a cluster's cells are no blank
  for (std::size_t c = 0; c < text.size(); ++c) {
    const Column column(static_cast<int>(c) + 1);
    if (screen.part(Row(row), column) == CellPart::glyph) {
      out.append(cp437ToUtf8(static_cast<std::uint8_t>(text[c])));
    } else {
      out.append(screen.clusterText(Row(row), column));  // empty for a wide one's second half
    }
  }
}

/// Appends the row's text without trailing blanks, in UTF-8.
void appendRow(const Screen& screen, int row, std::string& out) {
  if (screen.rowHasClusters(Row(row))) return appendClusterRow(screen, row, out);
  std::array<char, Screen::columns> codes{};
  for (const char code : rowCodes(screen, row, codes))
    out.append(cp437ToUtf8(static_cast<std::uint8_t>(code)));
}

bool holdsText(const Screen& screen, int row) {
  std::array<char, Screen::columns> codes{};
  return !rowCodes(screen, row, codes).empty();
}
}  // namespace

std::uint64_t TranscriptDisplay::sequenceOf(const Screen& screen, int row) const {
  return base_ + screen.scrollCount() + static_cast<std::uint64_t>(row);
}

void TranscriptDisplay::present(const Screen& screen, Urgency /*urgency*/) {
  takeStatusRow(screen);
  writePending();
}

void TranscriptDisplay::handOver(const Screen& screen) {
  takeRowsToCursor(screen);
  takeStatusRow(screen);
  writePending();
}

void TranscriptDisplay::releaseForReport(const Screen& screen) {
  takeShownRows(screen);
  takeStatusRow(screen);
  writePending();
}

void TranscriptDisplay::beforeClear(const Screen& screen) {
  areaClearing(screen);
  takeStatusRow(screen);
  writePending();
  status_.clear();
}

void TranscriptDisplay::rowScrollingOff(const Screen& screen) {
  takeRowsBefore(screen, sequenceOf(screen, 2));
}

void TranscriptDisplay::areaClearing(const Screen& screen) {
  takeShownRows(screen);
  // After the clearing, row 1 is the next row of the transcript.
  base_ = nextRow_ - screen.scrollCount() - 1;
}

void TranscriptDisplay::takeRowsBefore(const Screen& screen, std::uint64_t end) {
  // Rows are taken as they leave, so the first one not yet taken is still on the screen.
  for (std::uint64_t s = std::max(nextRow_, sequenceOf(screen, 1)); s < end; ++s) {
    appendRow(screen, static_cast<int>(s - sequenceOf(screen, 0)), pending_);
    pending_ += '\n';
  }
  nextRow_ = std::max(nextRow_, end);
}

void TranscriptDisplay::takeRowsToCursor(const Screen& screen) {
  const int row = std::min(screen.row().value, Screen::scrollRows);
  takeRowsBefore(screen, sequenceOf(screen, row) + (holdsText(screen, row) ? 1 : 0));
}

void TranscriptDisplay::takeShownRows(const Screen& screen) {
  takeRowsToCursor(screen);
  // Rows below the cursor still hold what was written before the cursor moved up.
  for (int row = Screen::scrollRows; row > 0 && sequenceOf(screen, row) >= nextRow_; --row) {
    if (holdsText(screen, row)) return takeRowsBefore(screen, sequenceOf(screen, row) + 1);
  }
}

void TranscriptDisplay::takeStatusRow(const Screen& screen) {
  std::string status;
  appendRow(screen, Screen::rows, status);
  if (status == status_) return;
  status_ = status;
  if (!status.empty()) pending_ += status + '\n';
}

void TranscriptDisplay::writePending() {
  writeAll(fd_, pending_);
  pending_.clear();
}
