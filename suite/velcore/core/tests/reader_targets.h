// Runs every reader of the portable core over one input; shared by the
// mutation test and the libFuzzer driver.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_source.h"
#include "exe_type.h"
#include "import_names.h"
#include "module_scan.h"
#include "report_print.h"

namespace velcore {

inline void RunEveryReader(const uint8_t* data, size_t size) {
  size_t sink = 0;
  NameSink add = [&](const char* name) { sink += name[0]; };
  MemorySource source(data, size);
  ClassifyExecutable(source);
  ReadCompulsoryModuleNames(source, add);
  ReadPeImportModules(data, size, add);
  ScanOptionalModuleNames(source, true, add);
  ScanOptionalModuleNames(source, false, add);
  ScanVbxSignatures(source, [&](uint64_t at) { return ReadVbxNames(source, at, add); });
  // The VBX reader also from every offset of a small file.
  if (size < 512)
    for (size_t at = 0; at < size; ++at) ReadVbxNames(source, at, add);
  struct Discard : PrintTarget {
    void Line(int, const char*) override {}
    bool EndPage() override { return true; }
  } discard;
  PrintReportLines(source, 60, discard);
}

}  // namespace velcore
