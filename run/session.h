#pragma once
// One session per command line: the terminal taken over once and given back once, the
// signal table, the console and its screen model, the destination rule and the log for
// every source; each source a file run inside it.

struct CommandLine;
class DestinationRule;

/// Runs every source of `commandLine` (or one run that asks for its source, when it names
/// none) in one session, the destinations taken by `destinations`, the log (if any) on
/// `logFd`; returns the exit status: the first failure's, or 0. The dialog's answers that
/// hold for every source are asked for the first source only. A break or a signal ends the
/// whole command line; what standard error is told waits until the terminal is given back.
int runSession(const CommandLine& commandLine, DestinationRule& destinations, int logFd);
