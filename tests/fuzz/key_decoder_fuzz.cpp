// libFuzzer entry: any terminal bytes, with pauses between the pieces.

#include "key_decoder_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return runFuzzTarget(key_decoder::run, data, size);
}
