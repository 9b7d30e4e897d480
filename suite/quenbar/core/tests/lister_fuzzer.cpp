// libFuzzer entry: every lister over the fuzzer's input.
#include "lister_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quenbar::RunEveryLister(data, size);
  return 0;
}
