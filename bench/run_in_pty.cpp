// Runs the whole program in file mode inside an 80x25 pseudo-terminal, types the answers of a
// run when their prompts show, reads everything the program writes as fast as it comes, and
// prints what the run cost: the processing time from the confirmation to "Files closed", the
// bytes written to the terminal, the peak memory, the exit status, and the echo latency of the
// keys typed at the first question (a character and Backspace in turn, 200 keys: the time
// from writing a key to the first byte of the frame that shows it).
//
// Usage: run_in_pty [--timeout SECONDS] [--transcript FILE] [--yes] PROGRAM SOURCE
// The program runs in the current directory; SOURCE is the file name typed at the source
// question. With --yes the program is started as `PROGRAM --yes -m 1 SOURCE` instead, nothing
// is typed, and the whole run is timed (total_seconds). Figures go to standard output as
// "name value" lines.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/// What a step does besides typing its reply.
enum class Mark { none, startClock, stopClock, measureEcho };

/// Keys typed at the first question to measure their echo.
constexpr int echoKeys = 200;

/// A cue to wait for in the shown text (spaces left out) and the keys typed when it shows.
struct Step {
  std::string_view cue;
  std::string reply;
  Mark mark = Mark::none;
};

/// The questions of a file-mode run, in order, with the benchmark's answers.
std::vector<Step> fileModeSteps(const std::string& source) {
  return {
      {"(2=default,-#=quit)", "2\r", Mark::measureEcho},
      {"toberemoved(y/N=default)", "n\r"},
      {"totestprogram)", "n\r"},
      {"elsequit", source + "\r"},
      {"forDIRectory)", "\r"},
      {"Continue(y/N=default)", "y\r", Mark::startClock},
      {"Whatshouldtheleftmarginbesetto", "1\r"},
      {"Filesclosed", "", Mark::stopClock},
      {"Press[ENTER]toquit", "\r"},
  };
}

/// Splits the terminal byte stream into shown characters and control sequences, so that cues
/// are found whatever colour changes or cursor moves the renderer puts between the letters.
class StreamFilter {
 public:
  enum class Event { none, shown, cursorQuery };

  /// Feeds one byte; `shown` events leave the character in shown().
  Event feed(unsigned char byte) {
    switch (state_) {
      case State::text:
        return onText(byte);
      case State::escape:
        return onEscape(byte);
      case State::csi:
        return onCsi(byte);
      case State::string:
        return onString(byte);
    }
    return Event::none;
  }
  char shown() const { return shown_; }

 private:
  enum class State { text, escape, csi, string };

  Event onText(unsigned char byte) {
    if (byte == 0x1b) {
      state_ = State::escape;
      return Event::none;
    }
    if (byte <= ' ') return Event::none;  // spaces and controls are left out of the cues
    shown_ = static_cast<char>(byte);
    return Event::shown;
  }
  Event onEscape(unsigned char byte) {
    if (byte == '[') {  // CSI: control sequence introducer
      state_ = State::csi;
      parameters_.clear();
    } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
      state_ = State::string;  // OSC, DCS, APC, PM, SOS: run to BEL or ST
    } else if (byte < 0x20 || byte > 0x2f) {
      state_ = State::text;  // a two-byte sequence; intermediates 0x20-0x2f wait for a final
    }
    return Event::none;
  }
  Event onCsi(unsigned char byte) {
    if (byte < 0x40 || byte > 0x7e) {
      parameters_ += static_cast<char>(byte);
      return Event::none;
    }
    state_ = State::text;
    // DSR 6: device status report, cursor position
    return byte == 'n' && parameters_ == "6" ? Event::cursorQuery : Event::none;
  }
  Event onString(unsigned char byte) {
    if (byte == 0x07 || byte == '\\') state_ = State::text;  // BEL, or the end of ST (ESC \)
    return Event::none;
  }

  State state_ = State::text;
  std::string parameters_;
  char shown_ = 0;
};

struct Options {
  double timeoutSeconds = 900;
  const char* transcript = nullptr;
  bool yes = false;  ///< every answer on the command line: nothing typed
  const char* program = nullptr;
  std::string source;
};

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (std::strcmp(argv[i], "--yes") == 0) {
      options.yes = true;
      --i;  // takes no value
    } else if (std::strcmp(argv[i], "--timeout") == 0) {
      options.timeoutSeconds = std::atof(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--transcript") == 0) {
      options.transcript = argv[i + 1];
    } else {
      return std::nullopt;
    }
  }
  if (argc - i != 2) return std::nullopt;
  options.program = argv[i];
  options.source = argv[i + 1];
  return options;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

/// Starts `program` with `arguments` (at most three) on a new 80x25 pseudo-terminal; returns
/// the child's id and the master.
std::pair<pid_t, int> startInTerminal(const char* program, std::vector<const char*> arguments) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("COLUMNS");
    unsetenv("LINES");
    arguments.insert(arguments.begin(), program);
    arguments.push_back(nullptr);
    execv(program, const_cast<char* const*>(arguments.data()));
    std::perror(program);
    _exit(127);
  }
  return {pid, master};
}

/// The run as it goes: which step is awaited, what has been seen, what has been measured.
class Run {
 public:
  Run(int master, std::vector<Step> steps) : master_(master), steps_(std::move(steps)) {}

  /// Handles one chunk of terminal output.
  void take(std::string_view bytes) {
    bytesTotal_ += bytes.size();
    if (clockRunning()) bytesProcessing_ += bytes.size();
    for (const char c : bytes) takeByte(static_cast<unsigned char>(c));
  }

  bool finished() const { return next_ == steps_.size(); }
  std::string_view awaitedCue() const { return finished() ? "" : steps_[next_].cue; }
  std::string_view recentText() const { return tail_; }
  double processingSeconds() const {
    return std::chrono::duration<double>(stopped_ - started_).count();
  }
  std::size_t bytesProcessing() const { return bytesProcessing_; }
  std::size_t bytesTotal() const { return bytesTotal_; }
  /// Echo latencies in milliseconds, sorted.
  const std::vector<double>& echoMilliseconds() const { return echoes_; }

 private:
  bool clockRunning() const { return started_ != Clock::time_point{} && !stoppedYet_; }

  void takeByte(unsigned char byte) {
    switch (filter_.feed(byte)) {
      case StreamFilter::Event::cursorQuery:
        writeAll(master_, "\x1b[1;1R");  // CPR: cursor position report, row 1 column 1
        break;
      case StreamFilter::Event::shown:
        remember(filter_.shown());
        break;
      case StreamFilter::Event::none:
        break;
    }
  }

  void remember(char c) {
    tail_ += c;
    if (tail_.size() > 512) tail_.erase(0, 256);
    if (finished()) return;
    const std::string_view cue = steps_[next_].cue;
    if (c == cue.back() && std::string_view(tail_).ends_with(cue)) advance();
  }

  void advance() {
    const Step& step = steps_[next_++];
    tail_.clear();  // a cue must show after the reply to the one before it
    if (step.mark == Mark::measureEcho) measureEchoes();
    if (step.mark == Mark::stopClock) {
      stopped_ = Clock::now();
      stoppedYet_ = true;
    }
    writeAll(master_, step.reply);
    if (step.mark == Mark::startClock) started_ = Clock::now();
  }

  /// Types a character and Backspace in turn, each when the frame of the one before has
  /// come to rest, and keeps the time to the first byte of each key's frame.
  void measureEchoes() {
    std::vector<char> buffer(1 << 16);
    for (int i = 0; i < echoKeys; ++i) {
      const Clock::time_point sent = Clock::now();
      writeAll(master_, i % 2 == 0 ? "x" : "\x7f");  // DEL: the Backspace key
      if (!readFrame(buffer, 1000)) return;          // no echo in a second: left unmeasured
      echoes_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
      while (readFrame(buffer, 5)) {
      }
    }
    std::sort(echoes_.begin(), echoes_.end());
  }

  /// Waits up to `milliseconds` for output and takes what has come; false when none came.
  bool readFrame(std::vector<char>& buffer, int milliseconds) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, milliseconds) <= 0) return false;
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n <= 0) return false;
    take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    return true;
  }

  int master_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  StreamFilter filter_;
  std::string tail_;
  Clock::time_point started_{};
  Clock::time_point stopped_{};
  bool stoppedYet_ = false;
  std::size_t bytesProcessing_ = 0;
  std::size_t bytesTotal_ = 0;
  std::vector<double> echoes_;
};

/// Reads the master until the program closes the terminal or the time is up; false on time-out.
bool pump(int master, Run& run, double timeoutSeconds, std::FILE* transcript) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
  std::vector<char> buffer(1 << 16);
  while (Clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 200) <= 0) continue;
    const ssize_t n = ::read(master, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;  // EIO: the program and everything it started have gone
    const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    if (transcript != nullptr) std::fwrite(chunk.data(), 1, chunk.size(), transcript);
    run.take(chunk);
  }
  return false;
}

int exitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

void printFigures(const Run& run, const rusage& usage, int status, double totalSeconds) {
  std::printf("processing_seconds %.3f\n", run.processingSeconds());
  std::printf("terminal_bytes_processing %zu\n", run.bytesProcessing());
  std::printf("terminal_bytes_total %zu\n", run.bytesTotal());
  std::printf("peak_memory_kb %ld\n", usage.ru_maxrss);
  std::printf("user_seconds %.3f\n", seconds(usage.ru_utime));
  std::printf("system_seconds %.3f\n", seconds(usage.ru_stime));
  std::printf("exit_status %d\n", exitStatusOf(status));
  std::printf("total_seconds %.3f\n", totalSeconds);
  const std::vector<double>& echoes = run.echoMilliseconds();
  std::printf("echo_keys %zu\n", echoes.size());
  if (!echoes.empty()) {
    std::printf("echo_median_ms %.3f\n", echoes[echoes.size() / 2]);
    std::printf("echo_worst_ms %.3f\n", echoes.back());
  }
}

void reportStall(const Run& run, const char* what) {
  std::fprintf(stderr, "run_in_pty: %s while waiting for \"%.*s\"; last text shown:\n%.*s\n", what,
               static_cast<int>(run.awaitedCue().size()), run.awaitedCue().data(),
               static_cast<int>(run.recentText().size()), run.recentText().data());
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: %s [--timeout SECONDS] [--transcript FILE] [--yes] PROGRAM SOURCE\n",
                 argv[0]);
    return 2;
  }
  std::FILE* transcript = options->transcript ? std::fopen(options->transcript, "wb") : nullptr;
  const auto begun = Clock::now();
  std::vector<const char*> arguments;
  if (options->yes) arguments = {"--yes", "-m", "1", options->source.c_str()};
  const auto [pid, master] = startInTerminal(options->program, arguments);
  Run run(master, options->yes ? std::vector<Step>{} : fileModeSteps(options->source));
  const bool inTime = pump(master, run, options->timeoutSeconds, transcript);
  if (!inTime) {
    reportStall(run, "time-out");
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double total = std::chrono::duration<double>(Clock::now() - begun).count();
  if (transcript != nullptr) std::fclose(transcript);
  if (inTime && !run.finished()) reportStall(run, "the program ended");
  printFigures(run, usage, status, total);
  return inTime && run.finished() ? 0 : 1;
}
