#pragma once
// The files and the printer of a run, released together.

#include "devices/file_channels.h"
#include "devices/printer.h"

struct Devices {
  FileChannels files;
  Printer printer;

  /// Closes every open channel, writing out what is buffered, then the printer. The printer
  /// is closed even when writing out a file fails; that error is raised after it.
  void closeAllFiles() {
    try {
      files.closeAll();
    } catch (...) {
      printer.close();
      throw;
    }
    printer.close();
  }
};
