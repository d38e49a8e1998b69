#pragma once
// The line printer LPT1: a byte sink opened at the first printed byte, fed through the
// printer writer (80 positions a line, every carriage return followed by a line feed).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/quantity.h"
#include "base/bounded_text.h"
#include "base/text_encoding.h"
#include "devices/file_identity.h"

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
  /// Ends the print job at once, its printout lost (a spooler is stopped), when the run ends
  /// by a signal.
  virtual void stopJob() {}
  /// The identity of the file the open sink writes to, when it writes to a file of this host.
  virtual std::optional<FileIdentity> fileIdentity() const { return std::nullopt; }
  /// The host path the sink opens, when it opens a device or file of this host.
  virtual std::optional<std::string> filePath() const { return std::nullopt; }
};

/// A file the printer would write to, as a refusal looks at it.
struct PrintedFile {
  std::optional<FileIdentity> identity;  ///< nullopt while no such file exists
  std::string fullName;                  ///< its path as hostFullName makes it; may be empty
};

/// Whether a file is one that the printer must not write to.
using RefusedFile = std::function<bool(const PrintedFile&)>;

/// The sink the environment names: LPT1 unset means /dev/lp0; a value starting with "|" is a
/// spooler command fed on its standard input; any other value is a device or file to append to.
std::unique_ptr<PrinterSink> printerSinkFromEnvironment();
/// The printer as the environment names it: what LPT1 holds, else /dev/lp0.
std::string printerAsNamed();

class Printer {
 public:
  explicit Printer(std::unique_ptr<PrinterSink> sink);
  ~Printer();

  /// From now on the texts sent are read in `encoding`: in UTF-8 a position is a column and
  /// the automatic break comes before a cluster that would pass the last one, never inside
  /// it; with `tabStops` above 0 a tab takes the positions to its next stop.
  void setRules(TextEncoding encoding, Columns tabStops) {
    encoding_ = encoding;
    tabStops_ = tabStops;
  }
  /// Sends `text` and leaves the printer line open.
  void printText(std::string_view text);
  /// Sends `text` and ends the printer line.
  void printLine(std::string_view text);
  /// Makes every opening of the sink refuse, with error 55 and nothing written, a file for
  /// which `refused` holds: asked before the sink opens (so that a refused file is never
  /// made) and again of the file it opened.
  void refuseFiles(RefusedFile refused) { refused_ = std::move(refused); }
  /// Closes the sink if open; the next printed byte opens it again.
  void close();
  /// Closes the sink and ends the run's print job; called when the processing closes its
  /// files (and by the destructor, where an error is dropped).
  void finishJob();
  /// Closes the sink and ends the run's print job at once, its printout lost (the run ends by
  /// a signal).
  void stopJob();

 private:
  void open();
  void fitCheck(std::string_view text);
  void writeByte(std::uint8_t byte, bool lineEndFeed = false);
  /// Sends one byte as it is, every carriage return followed by a line feed; counts nothing.
  void sendByte(std::uint8_t byte, bool lineEndFeed = false);
  /// printText under the rules of setRules, unit by unit.
  void printUnits(std::string_view text);
  /// The positions `text` takes on the printer line.
  std::size_t positionsOf(std::string_view text) const;
  void endPrinterLine();

  std::unique_ptr<PrinterSink> sink_;
  RefusedFile refused_;
  bool opened_ = false;
  std::uint8_t column_ = 0;
  bool lastWasCarriageReturn_ = false;
  TextEncoding encoding_ = TextEncoding::cp437;
  Columns tabStops_{0};
};
