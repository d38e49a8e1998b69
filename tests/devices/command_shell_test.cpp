// Handing a command to the interpreter named by COMSPEC, and the built-in interpreter.

#include "devices/command_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../support/test_console.h"
#include "device_fixture.h"
#include "devices/directory_listing.h"
#include "devices/file_channels.h"

namespace {
/// COMSPEC set (or removed) for one test.
struct InterpreterVariable : ScopedVariable {
  explicit InterpreterVariable(const std::optional<std::string>& value)
      : ScopedVariable("COMSPEC", value) {}
};

// Text after the last line feed is dropped, and an empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

class CommandShell : public DeviceFixture {
 protected:
  /// An interpreter that records its arguments, one a line, and the files it holds open.
  std::string recordingInterpreter() {
    // The records go beside the script, found through $0. Quoting "$@" keeps an argument with
    // spaces on one line, and the exit status 3 lets a test see that a failing command raises
    // nothing.
    writeFile("comspec.sh",
              "#!/bin/sh\n"
              "out=\"$(dirname \"$0\")\"\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out/args\"\n"
              "printf '%s\\n' \"$VZ_MARK\" > \"$out/env\"\n"
              "for f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$out/fds\"\n"
              "exit 3\n");
    ::chmod("comspec.sh", 0755);
    return path("comspec.sh");
  }
  TestConsole t;
};

TEST_F(CommandShell, InterpreterGetsSlashCAndTheCommandWithNoShellBetween) {
  const InterpreterVariable variable(recordingInterpreter());
  const ScopedVariable mark("VZ_MARK", "inherited");
  writeFile("source.txt", "x\r\n");
  FileChannels files;
  files.openForReading(sourceChannel, "SOURCE.TXT");
  // A shell would act on the semicolon, the $() and the star. One unchanged line in args, with
  // neither pwned file made, shows the text went over as a single argument.
  const std::string command = "DIR *.TXT; touch pwned $(touch pwned2) /w/p";
  EXPECT_EQ(raisedError([&] { runCommand(t.console, Text(command)); }), 0) << "status unseen";
  files.closeAll();
  EXPECT_EQ(linesOf(readFile("args")), (std::vector<std::string>{"/C", command}));
  EXPECT_EQ(readFile("env"), "inherited\n");
  EXPECT_EQ(readFile("fds").find("source.txt"), std::string::npos) << readFile("fds");
  EXPECT_FALSE(std::filesystem::exists("pwned") || std::filesystem::exists("pwned2"));
  EXPECT_EQ(t.console.screen().cursorShape(), CursorShape::hidden) << "taken back";
}

TEST_F(CommandShell, FailuresToStart) {
  const InterpreterVariable variable(recordingInterpreter());
  EXPECT_EQ(raisedError([&] { runCommand(t.console, Text(std::string(125, 'D'))); }), 5);
  // Looked at before the 124-letter command runs, because that run is accepted and writes args
  // itself.
  EXPECT_FALSE(std::filesystem::exists("args")) << "an overlong command is never run";
  EXPECT_EQ(raisedError([&] { runCommand(t.console, Text(std::string(124, 'D'))); }), 0);

  // The plain file args exists, without execute permission, because the 124-letter run just
  // recorded its arguments there. At the end of each pass COMSPEC names the recording script
  // again.
  for (const std::string& missing : {path("no-such-interpreter"), path(""), path("args")}) {
    const InterpreterVariable other(missing);  // missing, a directory, not executable
    EXPECT_EQ(raisedError([&] { runCommand(t.console, "DIR *.* /w/p"); }), 5) << missing;
    EXPECT_EQ(t.console.screen().cursorShape(), CursorShape::hidden) << "taken back";
  }
}

class BuiltInInterpreter : public CommandShell {
 protected:
  void SetUp() override {
    CommandShell::SetUp();
    // With COMSPEC removed, runCommand uses the built-in interpreter. The optional lets the
    // removal begin in SetUp and end in TearDown, where reset puts the old value back.
    unset_.emplace(std::nullopt);
  }
  void TearDown() override {
    unset_.reset();
    CommandShell::TearDown();
  }
  std::optional<InterpreterVariable> unset_;
};

TEST_F(BuiltInInterpreter, WideListingWithTheCount) {
  writeFile("a.txt", "12345");
  writeFile("Beta.TXT", "1234567890");
  writeFile("c.dat", "not listed");
  writeFile("a-rather-long-name.txt", "");
  writeFile(std::string("bell\a\nname.txt"), "1");
  ASSERT_EQ(::mkdir("Sub.txt", 0755), 0);
  writeFile("Sub.txt/inner.txt", "123");
  // Columns are 16 wide, five to a row of 80. The 22-letter name takes two, so four names fill the
  // first row (32 + 16 + 16 + 16). The bell and the line feed each become a question mark. The
  // directory is bracketed but not counted: 5 + 10 + 0 + 1 = 16 bytes in 4 files.
  runCommand(t.console, "DIR *.TXT /w/p");
  EXPECT_EQ(t.rows(), (std::vector<std::string>{
                          "A-RATHER-LONG-NAME.TXT          A.TXT           BELL??NAME.TXT  "
                          "BETA.TXT",
                          "[SUB.TXT]",
                          "        4 file(s)         16 bytes",
                      }));
}

// A drive letter, a forward slash and either case of the switch are accepted, and *.* takes in
// README, which has no dot. Without /w each name has its own row with its size. DEL is answered as
// a bad command, and README must survive it.
TEST_F(BuiltInInterpreter, MaskWithADirectoryAndOtherCommands) {
  ASSERT_EQ(::mkdir("Sub", 0755), 0);
  writeFile("Sub/Inner.txt", "123");
  writeFile("Sub/README", "1");
  runCommand(t.console, "DIR A:SUB\\*.* /w/p");
  runCommand(t.console, "dir sub/I*.TX? /W");
  runCommand(t.console, "DIR *.XYZ /w/p");
  runCommand(t.console, "DIR NOWHERE\\*.* /w/p");
  runCommand(t.console, "DEL *.*");
  runCommand(t.console, "DIR SUB\\*.* /P");
  EXPECT_EQ(t.rows(), (std::vector<std::string>{
                          "INNER.TXT       README",
                          "        2 file(s)          4 bytes",
                          "INNER.TXT",
                          "        1 file(s)          3 bytes",
                          "File not found",
                          "File not found",
                          "Bad command or file name",
                          "INNER.TXT                 3",
                          "README                    1",
                          "        2 file(s)          4 bytes",
                      }));
  EXPECT_TRUE(std::filesystem::exists("Sub/README"));
}

TEST_F(BuiltInInterpreter, PausesAfterEachScreenful) {
  // Five names fit a row, so 120 files make 24 rows and the count a 25th line, two more than a
  // screenful of 23. The x answers the one pause; a second pause would take the y too.
  for (int i = 0; i < 5 * 24; ++i) writeFile("f" + std::to_string(1000 + i), "");
  t.keys.type("xy");
  runCommand(t.console, "DIR F* /w/p");
  int pauses = 0;
  for (const std::string& row : t.rows()) pauses += row == "Press any key to continue . . .";
  EXPECT_EQ(pauses, 1) << "24 rows of names and the count: one full screen of 23 lines";
  EXPECT_EQ(t.keys.pollKey(), Key::character('y')) << "one key was waited for";
  EXPECT_EQ(t.rows().back(), "      120 file(s)          0 bytes");
}

struct MaskCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// A mask must cover the whole name, so A*B fails on AxxBc, and case is ignored. A final .* also
// accepts a name without a dot: MEMO.* takes memo but not memory.
TEST(DirectoryMask, Matching) {
  const MaskCase cases[] = {
      {"*.TXT", "memo.txt", true}, {"*.TXT", "memo.txt.bak", false}, {"*.*", "README", true},
      {"*.*", "a.b", true},        {"MEMO.*", "memo", true},         {"MEMO.*", "memory", false},
      {"?.C", "a.c", true},        {"?.C", "ab.c", false},           {"A*B*C", "aXbYc", true},
      {"A*B", "AxxBc", false},     {"*", "anything", true},          {"M?MO*", "Memo.kvp", true},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(matchesMask(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}
}  // namespace
