#pragma once
// The whole program: reads the command line, picks the console for this host, runs the
// frame once per source, ends every path with its exit status.

/// Runs the program on the command line `argv` and returns the exit status.
int runProgram(int argc, char** argv);
