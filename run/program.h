#pragma once
// The whole program: picks the console for this host, runs the frame, ends every path.

/// Runs one run of the program and returns the exit status (0 on every end).
int runProgram();
