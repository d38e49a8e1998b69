// The kept fuzz corpus, run through the same target bodies as the fuzzers, without libFuzzer.
// Each file runs in a child process of its own, so that a crash or a hang of one input is
// reported with its name instead of ending the test program.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "../fuzz/answer_line_target.h"
#include "../fuzz/cleaning_pass_target.h"
#include "../fuzz/key_decoder_target.h"
#include "../fuzz/numeric_reader_target.h"
#include "../fuzz/source_reader_target.h"

namespace {

// Given to alarm() in the child, where SIGALRM's default action ends the process, so a hang comes
// back as a death by signal.
constexpr unsigned secondsPerInput = 10;

struct CorpusTarget {
  const char* name;
  void (*run)(std::string_view bytes);
};

// Each name serves twice: as the directory under tests/fuzz_corpus and as the last part of the
// test's name, where GoogleTest takes only letters, digits and underscores.
const CorpusTarget corpusTargets[] = {
    {"source_reader", source_reader::run}, {"numeric_reader", numeric_reader::run},
    {"answer_line", answer_line::run},     {"key_decoder", key_decoder::run},
    {"cleaning_pass", cleaning_pass::run},
};

std::vector<std::filesystem::path> corpusFiles(const std::string& target) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path directory =
      std::filesystem::path(SOURCE_DIR) / "tests/fuzz_corpus" / target;
  // A missing directory makes the iterator throw; one that exists but holds no files gives an
  // empty list, which the test itself refuses.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps the order of the reports the same from run to
  // run.
  std::sort(files.begin(), files.end());
  return files;
}

/// Runs `target` on `bytes` in a child; empty when it passed, else what went wrong.
std::string runInChild(void (*target)(std::string_view), const std::string& bytes) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    ::alarm(secondsPerInput);
    std::string failure;
    try {
      target(bytes);
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "an exception of unknown type";
    }
    // The result of the write is dropped because the exit status of 1 reports the failure even if
    // the text is lost.
    if (!failure.empty()) (void)!::write(pipeEnds[1], failure.data(), failure.size());
    ::_exit(failure.empty() ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string message;
  char buffer[256];
  // Reading to end of file comes before waitpid: a child blocked on a full pipe would never exit.
  // The end is seen only because the parent has closed its own write end. A message of 600 bytes
  // takes at least three reads.
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    message.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return std::string("ended by signal ") + ::strsignal(WTERMSIG(status));
  // A target that ends the process itself, say with exit(3), leaves no message and is reported as
  // "exit status 3".
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return message.empty() ? "exit status " + std::to_string(WEXITSTATUS(status)) : message;
  return "";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CorpusTarget.
void PrintTo(const CorpusTarget& target, std::ostream* out) {
  *out << target.name;
}

class FuzzCorpus : public ::testing::TestWithParam<CorpusTarget> {};

TEST_P(FuzzCorpus, EveryKeptInputPasses) {
  const std::vector<std::filesystem::path> files = corpusFiles(GetParam().name);
  // Without this check an empty corpus would pass with nothing run.
  EXPECT_FALSE(files.empty()) << "no kept corpus for " << GetParam().name;
  for (const std::filesystem::path& file : files) {
    const std::string failure = runInChild(GetParam().run, readBytes(file.string()));
    EXPECT_EQ(failure, "") << file.lexically_relative(SOURCE_DIR).string();
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(corpusTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
