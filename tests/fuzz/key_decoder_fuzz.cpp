// libFuzzer entry: any terminal bytes, with pauses between the pieces. Inputs of the known
// library crashes (see holdsKnownLibraryCrash) are passed over so that the search goes on.

#include "key_decoder_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (key_decoder::holdsKnownLibraryCrash(bytes)) return 0;
  return runFuzzTarget(key_decoder::run, data, size);
}
