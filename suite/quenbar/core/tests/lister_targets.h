// Runs every lister of quenbar's core over one input, which stands for the
// examined file and for every module it imports from; shared by the
// mutation test and the libFuzzer driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "function_lists.h"
#include "memory_lister_host.h"

namespace quenbar {

inline void RunEveryLister(const uint8_t* data, size_t size) {
  struct SelfHost : MemoryListerHost {
    int ResolveModule(char* name) override {
      std::strcpy(name, "F");
      return 0;
    }
  } host;
  host.AddFile("F", imagebuilder::Bytes(data, data + size));
  for (bool report : {false, true}) {
    RecordingSink out(report);
    ListPeTable(host, out, "F", false, kListExports);
    ListPeTable(host, out, "F", false, kListImports);
    ListNeExports(host, out, "F", false);
    ListNeImports(host, out, "F", false);
  }
  char name[kNameBuffer];
  uint16_t ordinal;
  FindNeNameByOrdinal(host, "F", 1, name, false);
  FindNeOrdinalByName(host, "F", "A", &ordinal);
}

}  // namespace quenbar
