#include "devices/printer.h"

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
  for (const char byte : text) writeByte(static_cast<std::uint8_t>(byte));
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

void Printer::fitCheck(std::string_view text) {
  if (column_ > 0 &&
      (text.size() > std::size_t{printerWidth} - column_ || text.size() > longestPiece)) {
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
  if (!(lineEndFeed && byte == lineFeed && lastWasCarriageReturn_)) sink_->send(byte);
  lastWasCarriageReturn_ = byte == carriageReturn;
  if (lastWasCarriageReturn_) sink_->send(lineFeed);
  if (byte >= space && column_ >= printerWidth) writeByte(carriageReturn);
}
