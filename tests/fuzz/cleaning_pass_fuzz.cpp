// libFuzzer entry: any bytes as the source of the margin survey and the cleaning pass.

#include "cleaning_pass_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return runFuzzTarget(cleaning_pass::run, data, size);
}
