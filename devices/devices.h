#pragma once
// The files and the printer of a run, released together.

#include "devices/file_channels.h"
#include "devices/printer.h"

struct Devices {
  FileChannels files;
  Printer printer;

  /// Closes every open channel, writing out what is buffered, then the printer.
  void closeAllFiles() {
    files.closeAll();
    printer.close();
  }
};
