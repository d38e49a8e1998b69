// The printer kept off the run's own files: a printer file that is the source or the
// destination, by its name or by any other, is refused at the opening with nothing written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "device_fixture.h"
#include "devices/devices.h"
#include "devices/printer_sinks.h"

namespace {

class RunFiles : public DeviceFixture {
 protected:
  /// The error (or 0) of printing one line to the printer file `printerPath`, with the
  /// run's files named `names` and `open` (an operator name, or empty) open for reading.
  int printTo(const std::string& printerPath, const RunFileNames& names,
              const std::string& open = "") {
    Devices devices{{}, Printer(std::make_unique<DeviceSink>(printerPath, true))};
    devices.keepPrinterOffRunFiles(names);
    if (!open.empty()) devices.files.openForReading(sourceChannel, Text(open));
    const int error = raisedError([&] { devices.printer.printLine("printed"); });
    devices.closeAllFiles();
    return error;
  }
};

TEST_F(RunFiles, ThePrinterRefusesTheSourceAndTheDestination) {
  const std::string source = "source\r\n";
  const struct {
    const char* name;
    const char* printer;  ///< the printer file, in the test's directory
    RunFileNames names;
    const char* open;  ///< a file open on a channel, or ""
    int error;
  } cases[] = {
      {"the source by its name", "src.txt", {"SRC.TXT", std::nullopt}, "", 55},
      {"the source through a link", "link.txt", {"SRC.TXT", std::nullopt}, "", 55},
      // A printer file still to be made is refused by its name, in any spelling, before the
      // opening would make it.
      {"the destination by its name", "out.kvp", {"SRC.TXT", Text("OUT.KVP")}, "", 55},
      {"the destination in capitals", "OUT.KVP", {"SRC.TXT", Text("out.kvp")}, "", 55},
      {"the source in capitals", "SRC.TXT", {"src.txt", std::nullopt}, "", 55},
      {"a file open on a channel under another name",
       "hard.txt",
       {"NONE.TXT", std::nullopt},
       "SRC.TXT",
       55},
      {"another file", "paper.txt", {"SRC.TXT", Text("OUT.KVP")}, "", 0},
      {"a source name the host cannot take", "paper.txt", {"S*C.TXT", std::nullopt}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("src.txt", source);
    ::unlink(path("link.txt").c_str());
    ::unlink(path("hard.txt").c_str());
    ASSERT_EQ(::symlink(path("src.txt").c_str(), path("link.txt").c_str()), 0);
    ASSERT_EQ(::link(path("src.txt").c_str(), path("hard.txt").c_str()), 0);
    writeFile("paper.txt", "");
    ::unlink(path("out.kvp").c_str());
    EXPECT_EQ(printTo(path(c.printer), c.names, c.open), c.error);
    EXPECT_EQ(readFile("src.txt"), source);
    EXPECT_EQ(readFile("paper.txt"), c.error == 0 ? "printed\r\n" : "");
    for (const char* made : {"out.kvp", "OUT.KVP", "SRC.TXT"}) {
      EXPECT_FALSE(std::filesystem::exists(path(made))) << made << ": a refused file was made";
    }
  }
}

// Every opening checks again: the printer that printed the heading to another file is
// refused once its file has become one of the run's.
TEST_F(RunFiles, EveryOpeningChecksAgain) {
  writeFile("src.txt", "source\r\n");
  Devices devices{{}, Printer(std::make_unique<DeviceSink>(path("out.kvp"), true))};
  devices.keepPrinterOffRunFiles({"SRC.TXT", std::nullopt});
  devices.printer.printLine("heading");
  devices.closeAllFiles();
  EXPECT_EQ(readFile("out.kvp"), "heading\r\n");
  devices.files.openForWriting(destinationChannel, "OUT.KVP");
  EXPECT_EQ(raisedError([&] { devices.printer.printLine("line"); }), 55);
  devices.files.writeLine(destinationChannel, "written");
  devices.closeAllFiles();
  EXPECT_EQ(readFile("out.kvp"), "written\r\n");
}
}  // namespace
