#pragma once
// The display and the keys of a command line's session: the terminal, a transcript, a log,
// a script on standard input, or nothing at all; made once, for every source.

#include <memory>

#include "console/display.h"
#include "console/key_source.h"

class Console;
class LineScriptKeys;
class LoggedDisplay;
class SilentDisplay;
class TerminalHost;
class TranscriptDisplay;
struct RunSettings;

/// A person can answer when standard input is a terminal and not every answer is given
/// ahead; when nobody can and standard output is no terminal (or --quiet asks for nothing
/// there), the screen goes to standard output as a plain transcript (none under --quiet) and
/// no terminal is opened. Otherwise the terminal (standard output, else /dev/tty), or the
/// transcript when there is none. A log, when given, gets the transcript too, whatever is
/// shown. Keys come from a script when standard input is no terminal. The signal table is
/// installed here, once.
class HostConsole {
 public:
  HostConsole(const RunSettings& settings, int logFd);
  ~HostConsole();
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  Display& display();
  KeySource& keys();
  /// Whether the terminal is the program's: what is told on standard error waits for restore.
  bool holdsTerminal() const { return terminal_ != nullptr; }
  /// Gives the terminal back, when there is one; any number of calls, the first does it.
  void restore();
  /// Whether a line for standard error would begin where the screen's cursor was left, in
  /// the middle of a row ("*Break*"): when the terminal shows the screen and standard error.
  bool leftMidRow(const Console& console) const;

 private:
  std::unique_ptr<TerminalHost> terminal_;
  std::unique_ptr<TranscriptDisplay> transcript_;
  std::unique_ptr<LoggedDisplay> logged_;
  std::unique_ptr<SilentDisplay> silent_;
  std::unique_ptr<LineScriptKeys> script_;
};
