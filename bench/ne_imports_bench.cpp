// Imported-names benchmark: the 16-bit pass on an NE file whose relocation
// records import from a module whose names cannot be read (no file of its
// name exists). Every code segment entry of the file names one segment of
// RECORDS such records; a data segment placed after the records makes the
// code read hold them all. The file is built, opened and listed as tarvost
// does (the work file and the module look-ups in a folder of their own),
// and one line is printed
//
//   segments=N records=N functions=N seconds=S
//
// where seconds is the time of the listing pass and functions the imported
// functions it recorded for the module.
//
//   ne-imports-bench [--segments N] [--records N] [--write FILE]
//
// N code segment entries (default 299: with the data segment 300, the most
// a file may have) of N records (default 65,535, the most a segment may
// have). With --write the file is only written to FILE, for another
// tarvost-bench (an earlier build, say) to time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "app_state.h"
#include "corpus_util.h"
#include "image_builder.h"
#include "listing_pass16.h"
#include "open_file.h"
#include "posix_host.h"

namespace {

using imagebuilder::Bytes;

// The NE file: code segment 1 with its records (each an additive import
// by ordinal from module 1 at offset 0, ordinals 1 to 16 in turn), code
// segments 2 to `segments` placed on the same bytes, and a data segment
// after them.
Bytes SlowNeFile(uint32_t segments, uint32_t records) {
  imagebuilder::NeDef ne;
  ne.moduleName = "IMPORTS";
  ne.modules = {"NONAMES"};
  std::vector<imagebuilder::NeRelocationDef> relocations;
  for (uint32_t k = 0; k < records; ++k) {
    relocations.push_back({5, 5, 0, 1, static_cast<uint16_t>(1 + k % 16), ""});
  }
  ne.segments.push_back({imagebuilder::kNeCodeSegment, Bytes(16, 0x90), 0, relocations});
  for (uint32_t s = 1; s < segments; ++s) ne.segments.push_back({imagebuilder::kNeCodeSegment, Bytes()});
  ne.segments.push_back({imagebuilder::kNeDataSegment, Bytes(16, 0)});
  imagebuilder::NeLayout layout;
  Bytes file = imagebuilder::BuildNe(ne, &layout);
  for (uint32_t s = 1; s < segments; ++s) {
    std::memcpy(&file[layout.segmentTable + 8 * s], &file[layout.segmentTable], 8);
  }
  return file;
}

bool Number(const char* text, uint32_t low, uint32_t high, uint32_t* out) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(text, &end, 10);
  if (!end || *end != '\0' || n < low || n > high) return false;
  *out = static_cast<uint32_t>(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t segments = 299, records = 65535;
  std::string write;
  for (int k = 1; k < argc; ++k) {
    const std::string option = argv[k];
    const bool hasValue = k + 1 < argc;
    if (option == "--segments" && hasValue && Number(argv[k + 1], 1, 299, &segments)) {
      ++k;
    } else if (option == "--records" && hasValue && Number(argv[k + 1], 1, 65535, &records)) {
      ++k;
    } else if (option == "--write" && hasValue) {
      write = argv[++k];
    } else {
      std::fprintf(stderr, "usage: %s [--segments 1-299] [--records 1-65535] [--write FILE]\n", argv[0]);
      return 2;
    }
  }
  const Bytes file = SlowNeFile(segments, records);
  if (!write.empty()) {
    std::ofstream out(write, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out ? 0 : 1;
  }

  // The file, the work file and the module look-ups in a folder of their
  // own.
  ScratchFolder folder("ne_imports_bench");
  if (!folder.ok()) return 1;
  {
    std::ofstream out("imports.exe", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  PosixHost host;
  auto app = std::make_unique<kesdrunState>(host);
  static double seconds = 0;
  app->listingPass16 = [](kesdrunState& a) {
    const auto start = std::chrono::steady_clock::now();
    const int result = DisassembleSegments16(a);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
  };
  const std::string problem = OpenListedFile(*app, host, "imports.exe");
  int status = 0;
  if (!problem.empty()) {
    std::fprintf(stderr, "imports.exe: %s\n", problem.c_str());
    status = 1;
  } else {
    std::printf("segments=%u records=%u functions=%u seconds=%.3f\n", segments, records,
                static_cast<unsigned>(app->importModules[0].functionCount), seconds);
  }
  app.reset();
  ::unlink("imports.exe");
  folder.Leave();
  return status;
}
