// Program entry: the command line, then the runs it asks for.
#include "run/program.h"

int main(int argc, char** argv) {
  return runProgram(argc, argv);
}
