// Google Benchmark runs of the parts that carry every source line: the source reader, the
// line layout and the screen model's text writes. Each works on the benchmark's sample text.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "devices/file_channels.h"
#include "sample_text.h"
#include "tests/support/test_console.h"
#include "text/line_layout.h"

namespace {

constexpr std::uint64_t sampleBytes = 10'000'000;

/// A directory of its own under /tmp holding the sample file "sample.txt"; the process works
/// in it so that the file is named as an operator would type it.
class SampleDirectory {
 public:
  SampleDirectory() {
    char pattern[] = "/tmp/vuzoviraz-inprocess-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    path_ = pattern;
    std::FILE* file = std::fopen("sample.txt", "wb");
    if (file == nullptr || !sample::writeSampleText(file, sampleBytes)) std::abort();
    std::fclose(file);
  }
  ~SampleDirectory() {
    std::remove((path_ + "/sample.txt").c_str());
    rmdir(path_.c_str());
  }

 private:
  std::string path_;
};

/// The lines of the sample text without their line ends and common indentation, as the line
/// layout gets them.
const std::vector<std::string>& sampleLines() {
  static const std::vector<std::string> lines = [] {
    std::string text;
    sample::Random random(7);
    while (text.size() < 2'000'000) sample::appendParagraph(text, random);
    std::vector<std::string> result;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find(sample::lineEnd, at);
      result.push_back(text.substr(at, end - at));
      at = end + sample::lineEnd.size();
    }
    return result;
  }();
  return lines;
}

std::size_t totalBytes(const std::vector<std::string>& lines) {
  std::size_t bytes = 0;
  for (const auto& line : lines) bytes += line.size();
  return bytes;
}

/// The source reader: open, read every line to the end by `read(channels, room)`, close.
template <typename Read>
void readAllLines(benchmark::State& state, Read read) {
  static SampleDirectory directory;
  FileChannels channels;
  Text room;
  std::size_t lines = 0;
  for (auto _ : state) {
    channels.openForReading(sourceChannel, "SAMPLE.TXT");
    while (!channels.atEndOfFile(sourceChannel)) {
      read(channels, room);
      ++lines;
    }
    channels.closeAll();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sampleBytes));
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

/// Every line as a text of its own.
void readWholeFile(benchmark::State& state) {
  readAllLines(state, [](FileChannels& channels, Text&) {
    benchmark::DoNotOptimize(channels.readLine(sourceChannel));
  });
}
BENCHMARK(readWholeFile)->Unit(benchmark::kMillisecond);

/// Every line copied into one room, used again.
void readLinesInPlace(benchmark::State& state) {
  readAllLines(state, [](FileChannels& channels, Text& room) {
    channels.readLine(sourceChannel, room);
    benchmark::DoNotOptimize(room.view());
  });
}
BENCHMARK(readLinesInPlace)->Unit(benchmark::kMillisecond);

/// As the passes read: every line as a view, into the block where it can.
void readLineViews(benchmark::State& state) {
  readAllLines(state, [](FileChannels& channels, Text& room) {
    benchmark::DoNotOptimize(channels.readLineView(sourceChannel, room));
  });
}
BENCHMARK(readLineViews)->Unit(benchmark::kMillisecond);

constexpr LayoutRequest layoutRequest{
    .leftMargin = LineColumn{1}, .minimumIndent = Columns{4}, .lineNumber = 1};

/// The line layout with its buffers reused from line to line, as the cleaning pass uses it.
void layOutReused(benchmark::State& state) {
  SilentDisplay display;
  ScriptedKeys keys;  // nobody types
  Console console(display, keys);
  LineLayout layout;
  const auto& lines = sampleLines();
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(layout.layOut(console, lines[next], layoutRequest));
    if (++next == lines.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<double>(state.iterations()) *
                                                    totalBytes(lines) / lines.size()));
}
BENCHMARK(layOutReused);

/// layOutLine: the line layout with buffers of its own for every line.
void layOutOneLine(benchmark::State& state) {
  SilentDisplay display;
  ScriptedKeys keys;  // nobody types
  Console console(display, keys);
  std::vector<Text> lines;
  for (const auto& line : sampleLines()) lines.emplace_back(line);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(layOutLine(console, lines[next], layoutRequest));
    if (++next == lines.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(layOutOneLine);

/// 1,024 lines of 60 to 80 characters of the sample's words.
std::vector<std::string> screenLines() {
  std::vector<std::string> lines;
  sample::Random random(11);
  for (int i = 0; i < 1024; ++i) {
    std::string line;
    sample::appendWords(line, random, static_cast<std::size_t>(random.between(60, 72)));
    lines.push_back(line.substr(0, 80));
  }
  return lines;
}

/// The screen model: one item of `lines` written by `write` and its line end per iteration,
/// scrolling.
template <void (Screen::*write)(std::string_view)>
void writeLines(benchmark::State& state, const std::vector<std::string>& lines) {
  Screen screen;
  std::size_t next = 0;
  for (auto _ : state) {
    (screen.*write)(lines[next]);
    screen.endLine();
    next = (next + 1) % lines.size();
  }
  benchmark::DoNotOptimize(screen.scrollCount());
  state.SetItemsProcessed(state.iterations());
}

/// The screen model: one 60 to 80 character item and its line end per iteration, scrolling.
void writeTextLines(benchmark::State& state) {
  writeLines<&Screen::writeText>(state, screenLines());
}
BENCHMARK(writeTextLines);

/// writeTextLines with UTF-8 items: the same words in Greek letters (two bytes, one column
/// each) and every eighth line in CJK ideographs (three bytes, two columns).
void writeUtf8TextLines(benchmark::State& state) {
  std::vector<std::string> lines = screenLines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line;
    for (const char c : lines[i]) {
      if (c < 'a' || c > 'z') {
        line += c;
      } else if (i % 8 == 7) {
        line += "\xE4\xB8";
        line += static_cast<char>(0x80 + (c - 'a'));  // U+4E00 and on
      } else {
        line += "\xCE";
        line += static_cast<char>(0xB1 + (c - 'a') % 15);  // alpha to omicron
      }
    }
    lines[i] = line;
  }
  writeLines<&Screen::writeUtf8Text>(state, lines);
}
BENCHMARK(writeUtf8TextLines);

}  // namespace

BENCHMARK_MAIN();
