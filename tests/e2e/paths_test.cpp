// Whole runs under --yes on the paths people give on Linux: output names from Unix paths,
// the exact name first, nothing replaced or created by mistake, whole lines after a full
// disk, and sources whose line ends a stray carriage return must not decide.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace run;

const std::string logName = "log.txt";

/// What a run left: its exit status and the transcript of its screen.
struct Ran {
  int status = -1;
  std::string transcript;
};

/// vuzoviraz run by the shell in `working` (a directory inside `dir`) as `command`, where
/// "$VZ" is the program, its screen going to the transcript dir/log.txt; `environment` on
/// top of the usual.
Ran runShell(const TempDir& dir, const std::string& command, const fs::path& working,
             const std::map<std::string, std::string>& environment = {}) {
  PtyOptions options = vuzovirazIn(dir, dir.path() / working);
  options.program = "/bin/sh";
  options.arguments = {"-c", command + " > \"$LOG\""};
  options.environment["VZ"] = vuzovirazBinary();
  options.environment["LOG"] = (dir.path() / logName).string();
  for (const auto& [name, value] : environment) options.environment[name] = value;
  PtySession s(options);
  Ran ran;
  ran.status = s.waitForExit();
  ran.transcript = dir.read(logName);
  return ran;
}

/// A file of a case: its path inside the case's directory and its content; nullopt for a
/// file that must not exist.
using Files = std::map<std::string, std::optional<std::string>>;

struct PathCase {
  const char* name;
  Files before;
  std::vector<std::string> directories;
  std::string working;  ///< where the program runs, inside the case's directory
  std::string command;
  int status;
  Files after;
};

void expectFiles(const TempDir& dir, const Files& files) {
  for (const auto& [name, content] : files) {
    const fs::path path = dir.path() / name;
    if (!content) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << name << " exists";
    } else {
      EXPECT_EQ(dir.read(name), *content) << name;
    }
  }
}

void runPathCases(const std::vector<PathCase>& cases) {
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    runCase([&] {
      TempDir dir;
      for (const std::string& directory : c.directories)
        fs::create_directories(dir.path() / directory);
      for (const auto& [name, content] : c.before) dir.write(name, content.value_or(""));
      const Ran ran = runShell(dir, c.command, c.working);
      EXPECT_EQ(ran.status, c.status) << ran.transcript;
      expectFiles(dir, c.after);
      for (const auto& [name, content] : c.before) {
        if (name.ends_with(".txt") || name.ends_with(".md")) {
          EXPECT_EQ(dir.read(name), content.value_or("")) << name << ": the source changed";
        }
      }
    });
  }
}

const std::string dosText = "dos\r\n";
const std::string unixText = "unix\n";

TEST(LinuxPaths, EachSourceGetsItsOwnOutputName) {
  runPathCases({
      {"./ in front",
       {{"dos.txt", dosText}, {"unix.txt", unixText}},
       {},
       "",
       "exec \"$VZ\" -y -m1 ./dos.txt ./unix.txt",
       0,
       {{"dos.kvp", dosText}, {"unix.kvp", unixText}, {".kvp", std::nullopt}}},
      {"dots in the names",
       {{"report.2023.txt", "2023\r\n"}, {"report.2024.txt", "2024\r\n"}},
       {},
       "",
       "exec \"$VZ\" -y -m1 report.2023.txt report.2024.txt",
       0,
       {{"report.2023.kvp", "2023\r\n"},
        {"report.2024.kvp", "2024\r\n"},
        {"report.kvp", std::nullopt}}},
      {"a dot in the folder",
       {{"v1.2/notes.txt", dosText}},
       {"v1.2"},
       "",
       "exec \"$VZ\" -y v1.2/notes.txt",
       0,
       {{"v1.2/notes.kvp", dosText}, {"v1.kvp", std::nullopt}}},
      {"the folder above, either separator",
       {{"notes.txt", dosText}, {"x.txt", unixText}},
       {"work"},
       "work",
       "exec \"$VZ\" -y '..\\notes.txt' ../x.txt",
       0,
       {{"notes.kvp", dosText},
        {"x.kvp", unixText},
        {".kvp", std::nullopt},
        {"work/.kvp", std::nullopt}}},
      {"a hidden file",
       {{".profile", unixText}},
       {},
       "",
       "exec \"$VZ\" -y .profile",
       0,
       {{".profile.kvp", unixText}}},
      {"--to ending in \\ and a source in a folder",
       {{"sub/dos.txt", dosText}},
       {"sub", "out"},
       "",
       "exec \"$VZ\" -y --to='out\\' sub/dos.txt",
       0,
       {{"out/dos.kvp", dosText}, {"sub/dos.kvp", std::nullopt}}},
      {"--to ending in /",
       {{"dos.txt", dosText}},
       {"out"},
       "",
       "exec \"$VZ\" -y --to=out/ dos.txt",
       0,
       {{"out/dos.kvp", dosText}, {"dos.kvp", std::nullopt}}},
      {"--to an existing folder without a separator",
       {{"dos.txt", dosText}},
       {"out"},
       "",
       "exec \"$VZ\" -y --to=out dos.txt",
       0,
       {{"out/dos.kvp", dosText}, {"dos.kvp", std::nullopt}}},
      {"a name the screen cannot show",
       {{"\xE6\x97\xA5\xE6\x9C\xAC.txt", dosText}},
       {},
       "",
       "exec \"$VZ\" -y \xE6\x97\xA5\xE6\x9C\xAC.txt",
       0,
       {{"\xE6\x97\xA5\xE6\x9C\xAC.kvp", dosText}, {"??.kvp", std::nullopt}}},
      {"characters the typed names may not hold",
       {{"a+b;c.txt", dosText}},
       {},
       "",
       "exec \"$VZ\" -y 'a+b;c.txt'",
       0,
       {{"a+b;c.kvp", dosText}}},
      {"a mask character in the name of a file that exists",
       {{"a?.txt", dosText}},
       {},
       "",
       "exec \"$VZ\" -y 'a?.txt'",
       0,
       {{"a?.kvp", dosText}}},
  });
}

// The transcript shows a name that code page 437 cannot show with "?", and the run reads the
// file by its own name all the same.
TEST(LinuxPaths, AHostNameShowsInCodePage437AndIsOpenedAsItIs) {
  TempDir dir;
  dir.write("\xE6\x97\xA5\xE6\x9C\xAC.txt", dosText);
  const Ran ran = runShell(dir, "exec \"$VZ\" -y \xE6\x97\xA5\xE6\x9C\xAC.txt", "");
  EXPECT_EQ(ran.status, 0);
  EXPECT_NE(ran.transcript.find("Processing: \"??.TXT\" -- to --> \"??.KVP\""), std::string::npos)
      << ran.transcript;
  EXPECT_EQ(ran.transcript.find("file(s)"), std::string::npos) << "listed as a mask";
}

// Of files whose names differ in case only, the one spelled as given is the source.
TEST(LinuxPaths, TheExactNameComesFirst) {
  runPathCases({
      {"lower case given",
       {{"memo.txt", "lower\r\n"}, {"MEMO.TXT", "upper\r\n"}},
       {},
       "",
       "exec \"$VZ\" -y memo.txt",
       0,
       {{"memo.kvp", "lower\r\n"}}},
      {"capitals given",
       {{"memo.txt", "lower\r\n"}, {"MEMO.TXT", "upper\r\n"}},
       {},
       "",
       "exec \"$VZ\" -y MEMO.TXT",
       0,
       {{"memo.kvp", "upper\r\n"}}},
      {"neither spelling: the lower case",
       {{"memo.txt", "lower\r\n"}, {"MEMO.TXT", "upper\r\n"}},
       {},
       "",
       "exec \"$VZ\" -y Memo.Txt",
       0,
       {{"memo.kvp", "lower\r\n"}}},
      {"every part of the path",
       {{"docs/memo.txt", "lower\r\n"}, {"DOCS/memo.txt", "upper\r\n"}},
       {"docs", "DOCS"},
       "",
       "exec \"$VZ\" -y DOCS/memo.txt",
       0,
       {{"DOCS/memo.kvp", "upper\r\n"}, {"docs/memo.kvp", std::nullopt}}},
  });
}

// A printer file that is the source or the destination is refused before it is opened, so
// that no file of that name is made, however the name is spelled.
TEST(LinuxPaths, ARefusedPrinterFileIsNeverMade) {
  const struct {
    const char* name;
    std::string printer;
    std::string options;
    std::string absent;
  } cases[] = {
      {"the source in capitals", "MEMO.TXT", "-p y", "MEMO.TXT"},
      {"the destination still to be made", "memo.kvp", "-p y -f y", "memo.kvp"},
      {"the destination in capitals", "./MEMO.KVP", "-p y -f y", "MEMO.KVP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runCase([&] {
      TempDir dir;
      dir.write("memo.txt", dosText);
      const Ran ran =
          runShell(dir, "exec \"$VZ\" -y " + c.options + " memo.txt", "", {{"LPT1", c.printer}});
      EXPECT_EQ(ran.status, 55) << ran.transcript;
      EXPECT_FALSE(fs::exists(dir.path() / c.absent));
      EXPECT_FALSE(fs::exists(dir.path() / "memo.kvp"));
      EXPECT_EQ(dir.read("memo.txt"), dosText);
    });
  }
}

// -n refuses a destination that exists; one command line never writes one destination twice.
TEST(LinuxPaths, NothingIsReplacedByMistake) {
  runPathCases({
      {"-n, the destination exists",
       {{"dos.txt", dosText}, {"dos.kvp", "old\r\n"}},
       {},
       "",
       "exec \"$VZ\" -y -n dos.txt",
       58,
       {{"dos.kvp", "old\r\n"}}},
      {"--no-clobber, a new destination",
       {{"dos.txt", dosText}},
       {},
       "",
       "exec \"$VZ\" -y --no-clobber dos.txt",
       0,
       {{"dos.kvp", dosText}}},
      {"without -n the destination is replaced",
       {{"dos.txt", dosText}, {"dos.kvp", "old\r\n"}},
       {},
       "",
       "exec \"$VZ\" -y dos.txt",
       0,
       {{"dos.kvp", dosText}}},
      {"two sources of one output name",
       {{"a.txt", "first\r\n"}, {"a.md", "second\r\n"}},
       {},
       "",
       "exec \"$VZ\" -y a.txt a.md",
       58,
       {{"a.kvp", "first\r\n"}}},
      {"the sources after the refused one still run",
       {{"a.txt", "first\r\n"}, {"a.md", "second\r\n"}, {"b.txt", "third\r\n"}},
       {},
       "",
       "exec \"$VZ\" -y a.txt a.md b.txt",
       58,
       {{"a.kvp", "first\r\n"}, {"b.kvp", "third\r\n"}}},
      {"the first failure is the status",
       {{"a.txt", "first\r\n"}, {"a.md", "second\r\n"}},
       {},
       "",
       "exec \"$VZ\" -y absent.txt a.txt a.md",
       53,
       {{"a.kvp", "first\r\n"}}},
  });
}

// A disk that fills up ends the run with Disk full and leaves whole lines only.
TEST(LinuxPaths, AFullDiskLeavesWholeLines) {
  TempDir dir;
  const fs::path disk = dir.path() / "disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  }
  std::string source;
  for (int i = 0; source.size() < 200000; ++i) source += "line " + std::to_string(i) + "\r\n";
  dir.write("big.txt", source);
  const Ran ran = runShell(dir, "exec \"$VZ\" -y --to=disk/ big.txt", "");
  const std::string written = dir.read("disk/big.kvp");
  ::umount2(disk.c_str(), MNT_DETACH);
  EXPECT_EQ(ran.status, 61) << ran.transcript;
  ASSERT_FALSE(written.empty());
  EXPECT_LT(written.size(), 65536u);
  EXPECT_TRUE(written.ends_with("\r\n")) << "ends in the middle of a line";
  EXPECT_EQ(source.substr(0, written.size()), written);
}

/// `count` Unix lines "line N".
std::string unixLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// One carriage return does not make a Unix file a DOS one; a file that its carriage returns
// do end is read by them, and a line too long that way tells of the Unix rule.
TEST(LinuxPaths, AStrayCarriageReturnDoesNotDecideTheLineEnds) {
  TempDir dir;
  dir.write("stray.txt", "x\r y\n" + unixLines(2000));
  Ran ran = runShell(dir, "exec \"$VZ\" -y stray.txt", "");
  EXPECT_EQ(ran.status, 0) << ran.transcript;
  EXPECT_EQ(dir.read("stray.kvp"), "x\r y\n" + unixLines(2000));

  std::string dos;
  for (int i = 0; i < 1000; ++i) dos += "a\r";
  dos += unixLines(4000) + "\r\n";
  dir.write("dos.txt", dos);
  ran = runShell(dir, "exec \"$VZ\" -y dos.txt", "");
  EXPECT_EQ(ran.status, 5);
  EXPECT_NE(ran.transcript.find("--line-ends=unix reads it by its line feeds"), std::string::npos)
      << ran.transcript;
  ran = runShell(dir, "exec \"$VZ\" -y --line-ends=dos dos.txt", "");
  EXPECT_EQ(ran.status, 5);
  EXPECT_EQ(ran.transcript.find("--line-ends=unix"), std::string::npos) << "a rule given";
}

}  // namespace
}  // namespace e2e
