// Listing benchmark, and the way to produce a file's listing without a
// window: opens FILE as tarvost does (a file in no known format as 32-bit
// code from offset 0, or as 16-bit code with --raw16; a .COM file as 16-bit
// code by its name), runs the listing pass with a silent user interface,
// writes the work file's text to OUT when given, and prints one line
//
//   code_bytes=N lines=N seconds=S mb_per_s=X bits=B
//
// where seconds is the time of the listing pass (reading the code, listing
// it and writing the work file), code_bytes the bytes it listed (the code
// segments of an NE file) and B 32 or 16, the pass that listed them.
// Messages the open or the pass would show go to standard error.
//
//   tarvost-bench [--rounds N] [--raw16] [--code CODE] FILE [OUT]
//
// With --rounds the file is opened and listed N times over (1 to 100), each
// time from a fresh application state, and seconds is the fastest round: a
// steady-state figure to set beside decoder_bench's, which is one too.
// With --code the code_bytes bytes the pass listed are written to CODE (an
// NE file's code segments one after another), for another disassembler to
// take the same code (bench/compare).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app_state.h"
#include "corpus_util.h"
#include "listing_pass16.h"
#include "listing_pass32.h"
#include "listing_store.h"
#include "ne_reader.h"
#include "open_file.h"
#include "posix_host.h"

namespace {

// Reports what a message box would have shown.
class BenchHost : public PosixHost {
 public:
  int ShowMessage(const char* text, const char* caption, unsigned flags) override {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return PosixHost::ShowMessage(text, caption, flags);
  }
};

double passSeconds = 0;

template <int (*Pass)(kesdrunState&)>
int TimedPass(kesdrunState& app) {
  auto start = std::chrono::steady_clock::now();
  int result = Pass(app);
  passSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

// The code_bytes bytes the pass listed, into out.
bool WriteCode(const kesdrunState& app, const char* out) {
  FILE* f = std::fopen(out, "wb");
  if (!f) return false;
  bool ok = true;
  // `length` bytes from `start` of the code buffer, as far as the code read
  // holds them.
  auto put = [&](uint64_t start, uint64_t length) {
    const uint64_t held = app.codeBuffer ? std::min<uint64_t>(app.codeReadLength, app.codeBufferSize) : 0;
    if (start >= held) return;
    length = std::min(length, held - start);
    ok = ok && std::fwrite(app.codeBuffer + start, 1, length, f) == length;
  };
  if (app.isNeFile) {
    const uint32_t segments = std::min<uint32_t>(app.neSegmentCount, kMaxSegments);
    for (uint32_t s = 0; s < segments; ++s) {
      const NeSegmentEntry& segment = app.neSegmentTable[s];
      const uint64_t offset = NeSegmentFileOffset(app, s);
      if (segment.flags & kNeSegmentData || offset < app.codeFileOffset) continue;
      put(offset - app.codeFileOffset, NeSegmentByteLength(segment));
    }
  } else {
    put(0, app.rawBinary16 ? app.codeLength : app.codeEndIndex);
  }
  return std::fclose(f) == 0 && ok;
}

// The work file's text, up to where the next line would start, into out.
bool CopyListing(kesdrunState& app, const char* out) {
  FILE* f = std::fopen(out, "wb");
  if (!f) return false;
  uint64_t end = ListingWritePosition(app);
  static char block[1 << 16];
  bool ok = true;
  for (uint64_t at = 0; at < end && ok;) {
    uint32_t want = static_cast<uint32_t>(end - at < sizeof block ? end - at : sizeof block);
    uint32_t got = ReadListingBytes(app, static_cast<uint32_t>(at), block, want);
    ok = got == want && std::fwrite(block, 1, got, f) == got;
    at += got;
  }
  return std::fclose(f) == 0 && ok;
}

std::string Absolute(const char* path) {
  if (path[0] == '/') return path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// One open and pass of file; its line into `result` (empty when there is
// no listing). Returns the exit status.
int ListOnce(const std::string& file, const std::string& out, const std::string& code, bool raw16,
             std::string& result) {
  result.clear();
  passSeconds = 0;
  BenchHost host;
  auto app = std::make_unique<kesdrunState>(host);
  app->listingPass32 = TimedPass<DisassembleCode32>;
  app->listingPass16 = TimedPass<DisassembleSegments16>;
  int status = 1;
  app->inputFile = OpenInputFile(*app, file.c_str());
  if (!app->inputFile) {
    std::fprintf(stderr, "%s: cannot open\n", file.c_str());
  } else {
    SetExaminedFileNames(*app, file.c_str());
    OpenRequest request;
    // The 16-bit box comes ticked for a .COM file; --raw16 ticks it for
    // any file.
    request.askRawStart = [raw16](char* offsetText, int32_t* use16) {
      std::snprintf(offsetText, kOffsetTextSize, "00000000");
      if (raw16) *use16 = 1;
      return true;
    };
    if (OpenAndAnalyseFile(*app, request) == 1) {
      status = 0;
      if (!out.empty() && !CopyListing(*app, out.c_str())) {
        std::fprintf(stderr, "%s: cannot write the listing\n", out.c_str());
        status = 1;
      }
      if (!code.empty() && !WriteCode(*app, code.c_str())) {
        std::fprintf(stderr, "%s: cannot write the code\n", code.c_str());
        status = 1;
      }
      const bool pass16 = app->isNeFile || app->rawBinary16;
      const uint32_t codeBytes = pass16 ? app->codeLength : app->codeEndIndex;
      double mb = codeBytes / 1e6;
      char line[160];
      std::snprintf(line, sizeof line, "code_bytes=%lu lines=%lu seconds=%.6f mb_per_s=%.2f bits=%d\n",
                    static_cast<unsigned long>(codeBytes), static_cast<unsigned long>(app->lineCount),
                    passSeconds, passSeconds > 0 ? mb / passSeconds : 0.0, pass16 ? 16 : 32);
      result = line;
    } else {
      std::fprintf(stderr, "%s: no listing\n", file.c_str());
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1;
  int first = 1;
  bool raw16 = false;
  std::string code;
  while (first < argc && argv[first][0] == '-' && argv[first][1] == '-') {
    if (std::strcmp(argv[first], "--raw16") == 0) {
      raw16 = true;
      ++first;
      continue;
    }
    if (std::strcmp(argv[first], "--code") == 0 && first + 1 < argc) {
      code = Absolute(argv[first + 1]);
      first += 2;
      continue;
    }
    if (std::strcmp(argv[first], "--rounds") != 0 || first + 1 >= argc) break;
    char* end = nullptr;
    long n = std::strtol(argv[first + 1], &end, 10);
    if (!end || *end != '\0' || n < 1 || n > 100) {
      std::fprintf(stderr, "%s: --rounds takes a number from 1 to 100\n", argv[0]);
      return 2;
    }
    rounds = static_cast<int>(n);
    first += 2;
  }
  if (argc - first < 1 || argc - first > 2) {
    std::fprintf(stderr, "usage: %s [--rounds N] [--raw16] [--code CODE] FILE [OUT]\n", argv[0]);
    return 2;
  }
  const std::string file = Absolute(argv[first]);
  const std::string out = argc - first > 1 ? Absolute(argv[first + 1]) : std::string();

  // The work file is created in the current folder: a folder of our own.
  ScratchFolder folder("tarvost_bench");
  if (!folder.ok()) return 1;

  int status = 0;
  std::string best;
  double bestSeconds = 0;
  for (int round = 0; round < rounds && status == 0; ++round) {
    std::string line;
    status = ListOnce(file, out, code, raw16, line);
    ::unlink("winsys");
    if (status == 0 && (best.empty() || passSeconds < bestSeconds)) {
      best = line;
      bestSeconds = passSeconds;
    }
  }
  if (status == 0) std::fputs(best.c_str(), stdout);
  folder.Leave();
  return status;
}
