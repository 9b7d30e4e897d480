// Lists every file of a list (one path a line) the way the open command
// does, through the 32-bit pass, on real files through the POSIX host.
// Every file must open as a PE file and be listed to its end without a
// message; the work file must hold exactly the lines the arrays describe,
// each shorter than 255 characters. Prints one line per failure and a
// summary; exits 1 when anything failed.
//
//   tv_pass32_corpus LIST [SECONDS]
//
// With SECONDS the run ends after the file that crosses that time (the
// files are taken in list order); the summary says how many were listed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_state.h"
#include "corpus_util.h"
#include "listing_format.h"
#include "listing_pass32.h"
#include "listing_store.h"
#include "open_file.h"
#include "posix_host.h"

namespace {

struct Totals {
  uint64_t codeBytes = 0, lines = 0, notes = 0;
  uint32_t longest = 0;
  uint64_t lineFeeds = 0;  // lines holding a control text's line feed
};

// The work file against the line arrays: each line starts where the one
// before it ended, holds no line break of its own, and after the counted
// lines come the 98 uncounted lines of the end of the listing.
std::string CheckWorkFile(kesdrunState& app, Totals& totals) {
  if (app.lineCount < 2) return "no lines";
  char line[kMaxLineLength + 1];
  if (ReadListingLine(app, app.lineCount - 2, line) < 0 || std::strcmp(line, kEndOfListingLine) != 0) {
    return "not listed to its end";
  }
  const uint64_t end = ListingWritePosition(app);
  std::vector<char> text(end);
  for (uint64_t at = 0; at < end;) {
    uint32_t want = static_cast<uint32_t>(end - at < (1u << 20) ? end - at : (1u << 20));
    if (ReadListingBytes(app, static_cast<uint32_t>(at), text.data() + at, want) != want) return "work file short";
    at += want;
  }
  // The counted lines, by the arrays: each record ends in CR LF. A control
  // text keeps a line feed that ends it, so a line may hold one.
  uint64_t offset = 0;
  for (uint32_t i = 0; i < app.lineCount; ++i) {
    if ((app.lineEntries[i] & kLineOffsetMask) != offset) return "line " + std::to_string(i) + " out of place";
    const uint32_t len = app.lineLengths[i];
    if (len >= kMaxLineLength) return "line " + std::to_string(i) + " of 255 characters or more";
    if (len > totals.longest) totals.longest = len;
    if (app.lineEntries[i] & (kLineImport | kLineReference)) ++totals.notes;
    if (offset + len + 2 > end || text[offset + len] != '\r' || text[offset + len + 1] != '\n') {
      return "line " + std::to_string(i) + " without its end";
    }
    if (std::memchr(text.data() + offset, '\n', len)) ++totals.lineFeeds;
    offset += len + 2;
  }
  // The uncounted end of the listing.
  for (int i = 0; i < 98; ++i) {
    if (offset + 3 > end || std::memcmp(text.data() + offset, " \r\n", 3) != 0) return "the end of the listing is short";
    offset += 3;
  }
  if (offset != end) return "bytes after the listing";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s LIST [SECONDS]\n", argv[0]);
    return 2;
  }
  const double limit = argc > 2 ? std::atof(argv[2]) : 0;
  std::vector<std::string> files = ReadFileList(argv[1]);
  if (files.empty()) {
    std::fprintf(stderr, "no files listed\n");
    return 1;
  }
  // The work file goes to a folder of our own.
  ScratchFolder folder("tv_pass_corpus");
  if (!folder.ok()) return 1;

  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  PosixHost host;
  auto app = std::make_unique<kesdrunState>(host);
  app->listingPass32 = DisassembleCode32;
  int failures = 0;
  size_t listed = 0;
  Totals totals;
  for (const std::string& file : files) {
    if (limit > 0 && elapsed() > limit) break;
    ++listed;
    std::string problem = OpenListedFile(*app, host, file);
    if (problem.empty()) problem = app->isPeFile ? CheckWorkFile(*app, totals) : "not taken as a PE file";
    if (!problem.empty()) {
      std::printf("FAIL %s: %s\n", file.c_str(), problem.c_str());
      ++failures;
    }
    totals.codeBytes += app->codeEndIndex;
    totals.lines += app->lineCount;
    app->inputFile.reset();
  }
  app.reset();
  folder.Leave();
  std::printf("%zu of %zu files listed, %d failed, %.1f MB of code, %llu lines, %llu note lines (%llu with a line "
              "feed), longest line %u, %.1f s\n",
              listed, files.size(), failures, totals.codeBytes / 1e6, static_cast<unsigned long long>(totals.lines),
              static_cast<unsigned long long>(totals.notes), static_cast<unsigned long long>(totals.lineFeeds),
              totals.longest, elapsed());
  return failures ? 1 : 0;
}
