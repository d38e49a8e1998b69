// Program entry: vuzoviraz takes no arguments and reads no configuration.
#include "run/program.h"

int main() { return runProgram(); }
