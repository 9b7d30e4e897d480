// Lists every NE file of a folder the way the open command does, through
// the 16-bit pass, on real files through the POSIX host. Each must be
// listed to its end without a message (modules without segments excepted:
// they get their header report), and the work file must hold exactly the
// lines the arrays describe, each shorter than 255 characters, followed by
// the uncounted half of the end of the listing. Prints one line per failure
// and a summary; exits 1 when anything failed or no NE file was found.
//
//   tv_pass16_corpus FOLDER
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app_state.h"
#include "corpus_util.h"
#include "listing_pass16.h"
#include "listing_store.h"
#include "open_file.h"
#include "posix_host.h"

namespace {

// The 16-bit end of a listing: 100 counted and 100 uncounted blank lines.
constexpr int kUncountedBlanks = 100;

bool IsNeFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t head[64] = {}, sig[2] = {};
  bool ne = std::fread(head, 1, sizeof head, f) == sizeof head && head[0] == 'M' && head[1] == 'Z';
  if (ne) {
    const long at = head[0x3C] | (head[0x3D] << 8) | (head[0x3E] << 16) | (long(head[0x3F]) << 24);
    ne = std::fseek(f, at, SEEK_SET) == 0 && std::fread(sig, 1, 2, f) == 2 && sig[0] == 'N' && sig[1] == 'E';
  }
  std::fclose(f);
  return ne;
}

std::string CheckWorkFile(kesdrunState& app, uint32_t* longest) {
  const uint64_t end = ListingWritePosition(app);
  std::vector<char> text(end);
  for (uint64_t at = 0; at < end;) {
    const uint32_t want = static_cast<uint32_t>(end - at < (1u << 20) ? end - at : (1u << 20));
    if (ReadListingBytes(app, static_cast<uint32_t>(at), text.data() + at, want) != want) return "work file short";
    at += want;
  }
  uint64_t offset = 0;
  for (uint32_t i = 0; i < app.lineCount; ++i) {
    if ((app.lineEntries[i] & kLineOffsetMask) != offset) return "line " + std::to_string(i) + " out of place";
    const uint32_t len = app.lineLengths[i];
    if (len >= kMaxLineLength) return "line " + std::to_string(i) + " of 255 characters or more";
    if (len > *longest) *longest = len;
    if (offset + len + 2 > end || text[offset + len] != '\r' || text[offset + len + 1] != '\n') {
      return "line " + std::to_string(i) + " without its end";
    }
    offset += len + 2;
  }
  for (int i = 0; i < kUncountedBlanks; ++i) {
    if (offset + 3 > end || std::memcmp(text.data() + offset, " \r\n", 3) != 0) return "the end of the listing is short";
    offset += 3;
  }
  return offset == end ? "" : "bytes after the listing";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(argv[1])) {
    while (dirent* e = ::readdir(dir)) {
      const std::string path = std::string(argv[1]) + "/" + e->d_name;
      if (e->d_name[0] != '.' && IsNeFile(path)) files.push_back(path);
    }
    ::closedir(dir);
  }
  if (files.empty()) {
    std::printf("no NE files in %s\n", argv[1]);
    return 1;
  }
  ScratchFolder folder("tv_pass16_corpus");
  if (!folder.ok()) return 1;
  PosixHost host;
  int failures = 0;
  uint64_t lines = 0, code = 0;
  uint32_t longest = 0;
  for (const std::string& file : files) {
    auto app = std::make_unique<kesdrunState>(host);
    app->listingPass16 = DisassembleSegments16;
    std::string problem = OpenListedFile(*app, host, file);
    // A module without segments has no code: the open says so.
    if (host.lastMessage.find("zero Segments") != std::string::npos) continue;
    if (problem.empty()) problem = app->isNeFile ? CheckWorkFile(*app, &longest) : "not taken as an NE file";
    if (!problem.empty()) {
      std::printf("FAIL %s: %s\n", file.c_str(), problem.c_str());
      ++failures;
    }
    lines += app->lineCount;
    code += app->codeLength;
  }
  folder.Leave();
  std::printf("%zu NE files listed, %d failed, %llu bytes of code, %llu lines, longest line %u\n", files.size(),
              failures, static_cast<unsigned long long>(code), static_cast<unsigned long long>(lines), longest);
  return failures ? 1 : 0;
}
