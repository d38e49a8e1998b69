#include "console/plain/transcript_display.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cerrno>
#include <csignal>
#include <optional>

#include "base/cp437.h"
#include "base/write_all.h"
#include "signals/termination_request.h"

namespace {
static_assert(Screen::columns % 8 == 0, "a row is whole words of eight codes");

/// The length of `codes` (a whole row) without its trailing blanks, eight codes at a time.
std::size_t lengthWithoutTrailingBlanks(std::string_view codes) {
  constexpr std::uint64_t blanks = 0x2020202020202020ULL;
  for (std::size_t end = codes.size(); end > 0; end -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, codes.data() + end - 8, 8);
    const std::uint64_t differs = word ^ blanks;
    if (differs == 0) continue;
    // The last code that is no blank: the highest byte that differs, in memory order.
    if constexpr (std::endian::native == std::endian::little) {
      return end - static_cast<std::size_t>(std::countl_zero(differs)) / 8;
    } else {
      return end - static_cast<std::size_t>(std::countr_zero(differs)) / 8;
    }
  }
  return 0;
}

/// True when every one of a whole row's codes is a printable ASCII character, which code
/// page 437 and UTF-8 write alike (space to tilde); eight codes at a time.
bool plainAscii(const std::array<char, Screen::columns>& codes) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highBits = 0x8080808080808080ULL;
  std::uint64_t outside = 0;
  for (std::size_t at = 0; at < codes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, codes.data() + at, 8);
    // A high bit for a byte below the space (a borrow runs only from such a byte), and for a
    // byte at or above 127 (a carry runs only from 255, itself such a byte).
    outside |= ((word - 0x20 * ones) & ~word) | ((word + ones) | word);
  }
  return (outside & highBits) == 0;
}

/// True when every byte of `rows` is a printable ASCII character or a line feed; eight bytes
/// at a time, each byte told exactly (no carry or borrow crosses a byte).
bool plainAsciiLines(std::string_view rows) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
  constexpr std::uint64_t highBits = 0x8080808080808080ULL;
  std::uint64_t outside = 0;
  for (std::size_t at = 0; at < rows.size(); at += 8) {
    std::uint64_t word = 0x2020202020202020ULL;  // the last piece padded with blanks
    std::memcpy(&word, rows.data() + at, std::min<std::size_t>(8, rows.size() - at));
    const std::uint64_t lineFeeds = word ^ (0x0a * ones);
    const std::uint64_t below = ~(((word & low7) + 0x60 * ones) | word);          // < 0x20
    const std::uint64_t isLineFeed = ~(((lineFeeds & low7) + low7) | lineFeeds);  // == 0x0a
    const std::uint64_t above = ((word & low7) + ones) | word;                     // >= 0x7f
    outside |= (below & ~isLineFeed) | above;
  }
  return (outside & highBits) == 0;
}

/// A row as the transcript writes it: its codes without trailing blanks, and whether they
/// are all plain ASCII.
struct RowText {
  std::array<char, Screen::columns> codes;
  std::size_t length;
  bool plain;
  std::string_view shown() const { return std::string_view(codes.data(), length); }
};

RowText rowText(const Screen& screen, int row) {
  RowText text;
  text.length = lengthWithoutTrailingBlanks(screen.rowCodes(Row(row), text.codes));
  text.plain = plainAscii(text.codes);
  return text;
}

/// Appends the row's text in UTF-8: a row of plain ASCII copied whole, any other code by code.
void appendText(const RowText& text, std::string& out) {
  if (text.plain) {
    out.append(text.shown());
    return;
  }
  for (const char code : text.shown()) out.append(cp437ToUtf8(static_cast<std::uint8_t>(code)));
}

/// Appends `codes` (a row of at most 80) without its trailing blanks, in UTF-8.
void appendTextRow(std::string_view codes, std::string& out) {
  while (!codes.empty() && codes.back() == ' ') codes.remove_suffix(1);
  RowText text;
  text.codes.fill(' ');
  std::copy(codes.begin(), codes.end(), text.codes.begin());
  text.length = codes.size();
  text.plain = plainAscii(text.codes);
  appendText(text, out);
}

/// appendRow for a row where cells hold UTF-8 clusters: each glyph's picture, each cluster's
/// text once, at its first column.
void appendClusterRow(const Screen& screen, int row, std::string& out) {
  std::array<char, Screen::columns> codes{};
  const std::string_view whole = screen.rowCodes(Row(row), codes);
  // A cluster's cells are no blank.
  const std::string_view text = whole.substr(0, lengthWithoutTrailingBlanks(whole));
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
  appendText(rowText(screen, row), out);
}

bool holdsText(const Screen& screen, int row) {
  std::array<char, Screen::columns> codes{};
  return lengthWithoutTrailingBlanks(screen.rowCodes(Row(row), codes)) > 0;
}
}  // namespace

namespace {
std::vector<int> descriptorsOf(const std::vector<TranscriptOutput>& outputs) {
  std::vector<int> fds;
  for (const TranscriptOutput& output : outputs) fds.push_back(output.fd);
  return fds;
}
}  // namespace

TranscriptDisplay::TranscriptDisplay(std::vector<TranscriptOutput> outputs)
    : outputs_(std::move(outputs)), writer_(descriptorsOf(outputs_)), lastWrite_(Clock::now()) {
  // A pipe holds 64 KiB: the reader takes each write before the next can go, and the two
  // programs take turns. A larger pipe, where the host allows it, lets both run at once.
  for (const TranscriptOutput& output : outputs_) {
    struct stat info {};
    if (::fstat(output.fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
      ::fcntl(output.fd, F_SETPIPE_SZ, pipeSize);
    }
  }
}

std::uint64_t TranscriptDisplay::sequenceOf(const Screen& screen, int row) const {
  return base_ + screen.scrollCount() + static_cast<std::uint64_t>(row);
}

void TranscriptDisplay::present(const Screen& screen, Urgency urgency) {
  if (outputs_.empty()) return pending_.clear();
  takeStatusRow(screen);
  if (urgency == Urgency::whenDue && pending_.size() < writeSize &&
      (pending_.empty() || Clock::now() - lastWrite_ < writeInterval)) {
    return;
  }
  writePending(urgency == Urgency::now);  // before a wait for a key, all of it
}

void TranscriptDisplay::handOver(const Screen& screen) {
  takeRowsToCursor(screen);
  takeStatusRow(screen);
  writePending(true);  // the child's output follows
}

void TranscriptDisplay::releaseForReport(const Screen& screen) {
  takeShownRows(screen);
  takeStatusRow(screen);
  writePending(true);
}

void TranscriptDisplay::writeAfterLastFrame(std::string_view text) {
  pending_ += text;
  writePending(true);
}

void TranscriptDisplay::beforeClear(const Screen& screen) {
  areaClearing(screen);
  takeStatusRow(screen);
  writePending(false);
  status_.clear();
  statusCodes_.clear();
}

void TranscriptDisplay::rowScrollingOff(const Screen& screen) {
  takeRowsBefore(screen, sequenceOf(screen, 2));
}

void TranscriptDisplay::rowsScrolledUnseen(const Screen& screen, std::string_view rows) {
  // The rows above the cursor's row leave first; the first unseen row took the cursor's.
  const std::uint64_t first = sequenceOf(screen, Screen::scrollRows);
  takeRowsBefore(screen, first);
  const auto count = static_cast<std::uint64_t>(std::count(rows.begin(), rows.end(), '\n'));
  nextRow_ = first + count;
  // Rows of plain ASCII, their trailing blanks left out already, are the transcript's text.
  if (plainAsciiLines(rows)) return static_cast<void>(pending_.append(rows));
  for (std::size_t at = 0; at < rows.size();) {
    const std::size_t end = rows.find('\n', at);
    appendTextRow(rows.substr(at, end - at), pending_);
    pending_ += '\n';
    at = end + 1;
  }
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
  // The codes first: while they stay as they were, nothing needs encoding.
  const RowText text = rowText(screen, Screen::rows);
  const bool clusters = screen.rowHasClusters(Row(Screen::rows));  // codes that do not tell
  if (!clusters && statusTold_ && text.shown() == statusCodes_) return;
  statusCodes_ = text.shown();
  statusTold_ = !clusters;
  std::string status;
  if (clusters) {
    appendRow(screen, Screen::rows, status);
  } else {
    appendText(text, status);
  }
  if (status == status_) return;
  status_ = status;
  if (!status.empty()) pending_ += status + '\n';
}

void TranscriptDisplay::writePending(bool wait) {
  lastWrite_ = Clock::now();
  std::vector<TranscriptWriter::Failure> failures;
  if (!pending_.empty()) failures = writer_.send(pending_);
  if (wait) {
    const std::vector<TranscriptWriter::Failure> more = writer_.wait();
    failures.insert(failures.end(), more.begin(), more.end());
  }
  pending_.clear();
  if (failures.empty()) return;
  // The first failure ends the run; the other outputs keep every row until then.
  std::optional<TerminationRequest> end;
  for (const TranscriptWriter::Failure& failure : failures) {
    const auto output = std::find_if(outputs_.begin(), outputs_.end(),
                                     [&](const TranscriptOutput& o) { return o.fd == failure.fd; });
    if (output == outputs_.end()) continue;
    if (!end && failure.err == EPIPE) end.emplace(SIGPIPE);
    if (!end) {
      const WriteFailure told = describeWriteFailure(output->name, failure.err);
      end.emplace(told.number.value, told.message);
    }
    outputs_.erase(output);
  }
  if (end) throw *end;
}
