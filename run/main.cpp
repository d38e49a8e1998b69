// Program entry: the command line, then the runs it asks for.
#include "run/program.h"
#include "run/standard_streams.h"

int main(int argc, char** argv) {
  openClosedStandardStreams();  // before anything opens a file
  return runProgram(argc, argv);
}
