// libFuzzer entry: any key sequence on the answer line.

#include "answer_line_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return runFuzzTarget(answer_line::run, data, size);
}
