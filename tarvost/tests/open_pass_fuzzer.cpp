// libFuzzer entry: the open, the listing pass and the listing read back,
// over the fuzzer's input as the examined file.
#include "open_pass_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OpenAndList(data, size);
  return 0;
}
