// libFuzzer entry: every reader over the fuzzer's input.
#include "reader_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velcore::RunEveryReader(data, size);
  return 0;
}
