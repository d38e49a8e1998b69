// A destination that is the source under another name (the output name itself, a symbolic
// link, a hard link) is refused as already open, and the source keeps its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/plain_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace plain;

// ---- A destination that is the source under another name ----

struct SameFile {
  const char* name;
  /// The source answer.
  const char* source;
  /// Makes memo.kvp in `dir`.
  std::function<void(const fs::path&)> makeDestination;
};
void PrintTo(const SameFile& f, std::ostream* out) {
  *out << f.name;
}

class SourceAsDestination : public Script, public ::testing::WithParamInterface<SameFile> {};

INSTANTIATE_TEST_SUITE_P(
    Script, SourceAsDestination,
    ::testing::Values(
        SameFile{"SourceWithTheOutputName", "memo.kvp",
                 [](const fs::path& d) { fs::copy_file(d / "memo.txt", d / "memo.kvp"); }},
        SameFile{"SymbolicLinkToTheSource", "memo.txt",
                 [](const fs::path& d) { fs::create_symlink("memo.txt", d / "memo.kvp"); }},
        SameFile{"HardLinkToTheSource", "memo.txt",
                 [](const fs::path& d) { fs::create_hard_link(d / "memo.txt", d / "memo.kvp"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(SourceAsDestination, IsRefusedAsAlreadyOpenAndTheSourceKeepsItsBytes) {
  GetParam().makeDestination(dir.path());
  const PlainRun run =
      runWithoutTerminal(dir.path(), "2\nn\nn\n"s + GetParam().source + "\n\ny\n1\n\n");
  expectPlain(run, 55, "vuzoviraz: memo.kvp: File already open (error 55 in line 470)\n");
  EXPECT_TRUE(run.output.ends_with(
      "\n" + std::string(run::banner) +
      "\nFiles closed\n"
      "\r\nFile already open in line 470 of module KORVA3H  at address 0F3A:01D6\r\n"))
      << run.output;
  EXPECT_TRUE(dir.read("memo.kvp") == memo) << "the source was changed through its other name";
}

}  // namespace
}  // namespace e2e
