/*
 * Turns text into bytes for the sink while tracking the position on an 80-position printer line.
 * Printed text passes fitCheck first, then goes byte by byte through writeByte, or through
 * printUnits when UTF-8 or tab stops are set. writeByte does the counting and the automatic break,
 * while sendByte opens the sink if needed and adds a line feed to every carriage return. column_
 * outlives close(), so a line left open goes on after the sink is opened again.
 */
#include "devices/printer.h"

#include <algorithm>

#include "base/grapheme.h"
#include "base/run_error.h"
#include "devices/host_names.h"

namespace {
constexpr std::uint8_t printerWidth = 80;
constexpr std::size_t longestPiece = 255;  // a text longer than this never fits a line
constexpr std::uint8_t backspace = 8;
constexpr std::uint8_t lineFeed = 10;
constexpr std::uint8_t carriageReturn = 13;
constexpr std::uint8_t space = 32;
}  // namespace

Printer::Printer(std::unique_ptr<PrinterSink> sink) : sink_(std::move(sink)) {}

Printer::~Printer() {
  try {
    finishJob();
  } catch (const RunError&) {
  }
}

void Printer::printText(std::string_view text) {
  fitCheck(text);
  // Without UTF-8 or tab stops every byte from 32 up is one position, so writeByte alone can
  // count.
  if (encoding_ == TextEncoding::utf8 || tabStops_ > Columns{0}) {
    printUnits(text);
    return;
  }
  for (const char byte : text) writeByte(static_cast<std::uint8_t>(byte));
}

void Printer::printUnits(std::string_view text) {
  constexpr std::uint8_t tab = 9;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte == tab && tabStops_ > Columns{0}) {
      const int stop = tabStops_.value;
      // The next stop strictly beyond the current position: with stops of 8, column 10 gives (10 /
      // 8 + 1) * 8 = 16, and column 16 gives 24.
      const int next = (column_ / stop + 1) * stop;
      sendByte(byte);
      column_ = static_cast<std::uint8_t>(std::min<int>(next, printerWidth));
      if (column_ >= printerWidth) writeByte(carriageReturn);
      ++at;
      continue;
    }
    if (byte < space) {  // control bytes act as ever
      writeByte(byte);
      ++at;
      continue;
    }
    const Grapheme unit = firstUnit(text.substr(at), encoding_);
    const auto width = static_cast<std::size_t>(unit.width.value);
    // A cluster that would pass the last position begins the next printer line.
    if (column_ > 0 && column_ + width > printerWidth) writeByte(carriageReturn);
    // sendByte counts nothing, so the whole cluster goes out unbroken and its width is added once
    // below.
    for (std::size_t i = 0; i < unit.bytes; ++i) sendByte(static_cast<std::uint8_t>(text[at + i]));
    column_ = static_cast<std::uint8_t>(column_ + width);
    if (column_ >= printerWidth) writeByte(carriageReturn);
    at += unit.bytes;
  }
}

std::size_t Printer::positionsOf(std::string_view text) const {
  if (encoding_ != TextEncoding::utf8) return text.size();
  return static_cast<std::size_t>(widthOf(text).value);
}

void Printer::printLine(std::string_view text) {
  printText(text);
  endPrinterLine();
}

void Printer::close() {
  if (!opened_) return;
  opened_ = false;
  sink_->close();
}

void Printer::finishJob() {
  close();
  sink_->finishJob();
}

void Printer::stopJob() {
  close();
  sink_->stopJob();
}

// Ends an open line that the text would overrun: at column 70 a text of 10 positions stays and one
// of 11 moves to a new line. At column 0 nothing is gained by that, and a longer text breaks as it
// is sent.
void Printer::fitCheck(std::string_view text) {
  if (column_ > 0 &&
      (positionsOf(text) > std::size_t{printerWidth} - column_ || text.size() > longestPiece)) {
    endPrinterLine();
  }
}

void Printer::endPrinterLine() {
  writeByte(carriageReturn);
  writeByte(lineFeed, true);  // dropped: the carriage return brought its own
}

void Printer::open() {
  const std::optional<std::string> path = sink_->filePath();
  const std::string fullName = path ? hostFullName(*path) : std::string();
  if (path && refused_ && refused_(PrintedFile{identityOfPath(*path), fullName})) {
    raiseError(errors::fileAlreadyOpen);
  }
  // Opening can create the file, which then has an identity for the first time, hence the second
  // question below.
  sink_->open();
  const std::optional<FileIdentity> file = sink_->fileIdentity();
  if (file && refused_ && refused_(PrintedFile{file, fullName})) {
    sink_->close();
    raiseError(errors::fileAlreadyOpen);
  }
  opened_ = true;
}

void Printer::writeByte(std::uint8_t byte, bool lineEndFeed) {
  if (!opened_) open();
  if (byte >= space) {
    ++column_;
  } else if (byte == carriageReturn) {
    column_ = 0;
  } else if (byte == backspace && column_ > 0) {
    --column_;
  }
  sendByte(byte, lineEndFeed);
  // The nested call goes no deeper, as a carriage return is below 32; it also sets column_ back to
  // 0.
  if (byte >= space && column_ >= printerWidth) writeByte(carriageReturn);
}

void Printer::sendByte(std::uint8_t byte, bool lineEndFeed) {
  if (!opened_) open();
  // Only a feed flagged by endPrinterLine is dropped; a line feed in the text right behind a
  // carriage return is still sent, as a second one.
  if (!(lineEndFeed && byte == lineFeed && lastWasCarriageReturn_)) sink_->send(byte);
  lastWasCarriageReturn_ = byte == carriageReturn;
  if (lastWasCarriageReturn_) sink_->send(lineFeed);
}
