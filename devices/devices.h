#pragma once
// The files and the printer of a run, released together.

#include <optional>

#include "base/run_error.h"
#include "base/bounded_text.h"
#include "devices/file_channels.h"
#include "devices/host_names.h"
#include "devices/printer.h"

/// The files of one run as the run names them.
struct RunFileNames {
  FileName source;
  std::optional<FileName> destination;  ///< nullopt when no destination file is written
};

struct Devices {
  FileChannels files;
  Printer printer;

  /// Makes the printer refuse the run's own files (error 55 at its opening, nothing written):
  /// the files `names` lead to when the printer opens, and every file open on a channel.
  void keepPrinterOffRunFiles(RunFileNames names);

  /// Closes every open channel, writing out what is buffered, then the printer. The printer
  /// is closed even when writing out a file fails; that error is raised after it.
  void closeAllFiles() {
    try {
      files.closeAll();
    } catch (...) {
      closePrinter();
      throw;
    }
    closePrinter();
  }
  /// Ends the run's print job (a spooler's whole printout); its error is the printer's.
  void finishPrintJob() { asPrinter([this] { printer.finishJob(); }); }

 private:
  void closePrinter() { asPrinter([this] { printer.close(); }); }
  template <typename Step>
  static void asPrinter(Step step) {
    try {
      step();
    } catch (RunError& error) {
      error.about(ErrorSubject::printer);
      throw;
    }
  }
};
