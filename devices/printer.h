#pragma once
// The line printer LPT1: a byte sink opened at the first printed byte, fed through the
// printer writer (80 positions a line, every carriage return followed by a line feed).

#include <cstdint>
#include <memory>

#include "base/text.h"

/// Where printed bytes go on this host; opened at the first byte, closed by close().
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  /// Opens the sink; error 68 when it cannot be opened or started.
  virtual void open() = 0;
  /// Sends one byte; error 68 (27, 24 or 25 where the host tells those apart) on failure.
  virtual void send(std::uint8_t byte) = 0;
  /// Ends this opening; a spooler's job goes on until finishJob.
  virtual void close() = 0;
  /// Ends the print job of the run (a spooler is told the end of its input and waited for);
  /// error 68 when the job failed.
  virtual void finishJob() {}
};

/// The sink the environment names: LPT1 unset means /dev/lp0; a value starting with "|" is a
/// spooler command fed on its standard input; any other value is a device or file to append to.
std::unique_ptr<PrinterSink> printerSinkFromEnvironment();

class Printer {
 public:
  explicit Printer(std::unique_ptr<PrinterSink> sink);
  ~Printer();

  /// Sends `text` and leaves the printer line open.
  void printText(const Text& text);
  /// Sends `text` and ends the printer line.
  void printLine(const Text& text);
  /// Closes the sink if open; the next printed byte opens it again.
  void close();
  /// Closes the sink and ends the run's print job; called when the processing closes its
  /// files (and by the destructor, where an error is dropped).
  void finishJob();

 private:
  void fitCheck(const Text& text);
  void writeByte(std::uint8_t byte, bool lineEndFeed = false);
  void endPrinterLine();

  std::unique_ptr<PrinterSink> sink_;
  bool opened_ = false;
  std::uint8_t column_ = 0;
  bool lastWasCarriageReturn_ = false;
};
