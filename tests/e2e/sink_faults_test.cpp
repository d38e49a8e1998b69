// vuzoviraz writing to a destination or a printer that stops taking bytes, on a real terminal:
// a full disk, a file size limit, a spooler that goes away, and a second failure while the
// error trap closes the files. The report ends the run with its status, the destination keeps
// the whole lines written before the fault and the terminal mode is as the program found it.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/fault_steps.h"
#include "tests/support/full_device_turn.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace faults;

// ---- A destination or a printer that stops taking bytes ----

constexpr std::string_view printerScript = "#!/bin/sh\nhead -c 100 > printed\n";

struct SinkFault {
  const char* name;
  int groups;
  /// Run by the shell before it becomes the program.
  std::string_view prelude;
  /// Makes the destination fail: a link to the full device instead of a file.
  bool destinationFull;
  /// Prints through a spooler that takes 100 bytes and goes away.
  bool printer;
  std::string_view report;
  /// The exit status: the reported error's number.
  int status;
};
void PrintTo(const SinkFault& f, std::ostream* out) {
  *out << f.name;
}

class SinkFails : public Faults, public ::testing::WithParamInterface<SinkFault> {};

INSTANTIATE_TEST_SUITE_P(
    Faults, SinkFails,
    ::testing::Values(
        SinkFault{"DiskFullAtTheLastBlock", 2, "", true, false,
                  "Disk full in line 640 of module KORVA3H  at address 0F3A:0280", 61},
        SinkFault{"DiskFullWhileWriting", 5000, "", true, false,
                  "Disk full in line 610 of module KORVA3H  at address 0F3A:0262", 61},
        SinkFault{"FileSizeLimit", 5000, "ulimit -f 8; trap '' XFSZ; ", false, false,
                  "Disk full in line 610 of module KORVA3H  at address 0F3A:0262", 61},
        SinkFault{"PrinterGoneMidRun", 20000, "", false, true,
                  "Device unavailable in line 620 of module KORVA3H  at address 0F3A:026C", 68},
        // The printer fails before a block of the destination was written out; writing it
        // out in the trap routine fails again, and that error is not trapped: no banner.
        SinkFault{"DiskFullWhileTheTrapCloses", 500, "", true, true,
                  "Disk full in line 670 of module KORVA3H  at address 0F3A:029E", 61}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(SinkFails, TheReportEndsTheRunAndTheDestinationKeepsWhatWasWritten) {
  const SinkFault& fault = GetParam();
  useSource("large.txt", largeSource(fault.groups));
  std::optional<FullDeviceTurn> turn;  // held until the program has ended
  if (fault.destinationFull) {
    turn.emplace();
    fs::create_symlink("/dev/full", dir.path() / "large.kvp");
  }
  PtyOptions options = throughShell(dir, fault.prelude);
  if (fault.printer) {
    const fs::path spooler = dir.write("spool.sh", printerScript);
    fs::permissions(spooler, fs::perms::owner_all);
    options.environment["LPT1"] = "|" + spooler.string();
  }
  PtySession s(options);
  answerInTurn(s, cleaningRun("large.txt", fault.printer));
  s.waitForText(keyPrompt, longWait);
  const int reportRow = rowWith(s, fault.report);
  ASSERT_NE(reportRow, 0) << s.screenText();
  EXPECT_EQ(s.rowText(reportRow - 1), "");
  EXPECT_EQ(s.rowText(reportRow + 1), "");
  EXPECT_EQ(s.rowText(reportRow + 2), keyPrompt);
  const bool trapped = fault.report.find("line 670") == std::string_view::npos;
  if (trapped) {
    EXPECT_EQ(s.rowText(reportRow - 3), banner);
    EXPECT_EQ(s.rowText(reportRow - 2), "Files closed");
  } else {
    EXPECT_EQ(rowWith(s, banner), 0) << s.screenText();
  }
  const int handled = linesHandledOnScreen(s, reportRow - (trapped ? 3 : 1));
  EXPECT_EQ(run::dismissKeyPrompt(s), fault.status);
  EXPECT_TRUE(processGroupGone(programPid(dir)));
  EXPECT_EQ(s.terminalMode(), s.initialMode());

  const std::string full = cleanedLines(1 + fault.groups * groupLines);
  if (!fault.destinationFull) {
    const std::string written = dir.read("large.kvp");
    if (fault.printer) {
      // The line whose printing failed went to the file first.
      EXPECT_TRUE(written == cleanedLines(handled)) << "written " << written.size() << " bytes";
      EXPECT_TRUE(dir.read("printed").starts_with("Filespec:  LARGE.TXT\r\n \r\nLarge source"));
    } else {
      // The whole lines of what the limit let through, and nothing after them.
      std::size_t whole = 0;
      while (cleanedLines(whole + 1).size() <= 4096) ++whole;
      EXPECT_TRUE(written == cleanedLines(whole)) << "written " << written.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace e2e
