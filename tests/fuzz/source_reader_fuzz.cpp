// libFuzzer entry: any bytes as a source file read line by line.

#include "source_reader_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return runFuzzTarget(source_reader::run, data, size);
}
