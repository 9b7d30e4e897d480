// One input through what tarvost does with a file: the open (format
// detection, the readers, the header report), the listing pass, and every
// line of the listing read back. Shared by the libFuzzer driver and a test
// that keeps it working in every build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "app_state.h"
#include "listing_pass16.h"
#include "listing_pass32.h"
#include "listing_store.h"
#include "memory_host.h"
#include "open_file.h"

// Opens the input as a file and lists it. A file in no known format is
// opened twice, as 32-bit code and as 16-bit code, so that both passes see
// it; any other format chooses its pass itself. Returns the number of
// lines listed, both times together.
inline uint64_t OpenAndList(const uint8_t* data, size_t size) {
  static const char kPath[] = "C:\\work\\input.bin";
  MemoryHost host;
  host.AddFile(kPath, std::vector<uint8_t>(data, data + size));
  uint64_t lines = 0;
  for (int32_t use16 = 0; use16 < 2; ++use16) {
    auto app = std::make_unique<kesdrunState>(host);
    app->listingPass32 = DisassembleCode32;
    app->listingPass16 = DisassembleSegments16;
    app->inputFile = OpenInputFile(*app, kPath);
    SetExaminedFileNames(*app, kPath);
    bool raw = false;
    OpenRequest request;
    request.askRawStart = [&raw, use16](char* offset, int32_t* box) {
      raw = true;
      std::snprintf(offset, kOffsetTextSize, "0");
      *box = use16;
      return true;
    };
    if (OpenAndAnalyseFile(*app, request) == 1) {
      char line[kMaxLineLength + 1];
      for (uint32_t i = 0; i < app->lineCount; ++i) ReadListingLine(*app, i, line);
      lines += app->lineCount;
    }
    if (!raw) break;
  }
  return lines;
}
