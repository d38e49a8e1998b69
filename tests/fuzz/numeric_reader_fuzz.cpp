// libFuzzer entry: any answer read as a number, rounded and turned into a margin.

#include "numeric_reader_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return runFuzzTarget(numeric_reader::run, data, size);
}
