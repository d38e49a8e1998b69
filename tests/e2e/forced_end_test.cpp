// A run without a terminal ended from outside while it cleans: a termination signal, or the
// reader of its transcript gone. The destination holds whole lines only, all those handled.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/plain_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace plain;

// ---- The end of a run without a terminal, forced from outside ----

/// The memo `copies` times over: every copy is cleaned as the memo alone.
std::string repeated(const std::string& text, int copies) {
  std::string result;
  for (int i = 0; i < copies; ++i) result += text;
  return result;
}

struct ForcedEnd {
  const char* name;
  /// Steps in once the cleaning pass reports lines.
  std::function<bool(pid_t)> act;
  /// Whether the run must stop before the end of the source.
  bool stops;
};
void PrintTo(const ForcedEnd& f, std::ostream* out) {
  *out << f.name;
}

class ForcedEnds : public Script, public ::testing::WithParamInterface<ForcedEnd> {};

// A transcript whose reader goes away ends the run as SIGPIPE would, the files closed first.
INSTANTIATE_TEST_SUITE_P(Script, ForcedEnds,
                         ::testing::Values(ForcedEnd{"SIGTERM",
                                                     [](pid_t pid) {
                                                       ::kill(pid, SIGTERM);
                                                       return false;
                                                     },
                                                     true},
                                           ForcedEnd{"TranscriptReaderGone",
                                                     [](pid_t) { return true; }, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ForcedEnds, TheDestinationHoldsWholeLinesOnly) {
  constexpr int copies = 10000;
  dir.write("large.txt", repeated(memo, copies));
  PlainOptions options;
  options.intervention = Intervention{"\nLine 1001 - blank", GetParam().act};
  const PlainRun run = runWithoutTerminal(dir.path(), "2\nn\nn\nlarge.txt\n\ny\n1\n\n", options);
  const std::string written = dir.read("large.kvp");
  const std::string full = repeated(cleanedMemo, copies);
  // Line 1001 is the second line of copy 112: the copies before it were handled in full.
  const std::size_t handled = 111 * cleanedMemo.size();
  if (GetParam().stops) {
    EXPECT_LT(written.size(), full.size()) << "the run was not stopped";
  }
  EXPECT_GE(written.size(), handled) << "lines handled are missing (status " << run.status << ")";
  EXPECT_TRUE(full.starts_with(written)) << "not a prefix of the full result";
  EXPECT_TRUE(written.ends_with("\r\n"))
      << "cut inside a line after " << written.size() << " bytes (status " << run.status << ")";
}

}  // namespace
}  // namespace e2e
