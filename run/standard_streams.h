#pragma once
// The three standard descriptors, made sure of before the program opens anything.

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file of the
/// run (a destination, a source) can take its place and receive the transcript or the
/// reports meant for standard output and standard error.
void openClosedStandardStreams();
