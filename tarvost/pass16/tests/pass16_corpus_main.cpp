// Lists every 16-bit module of a list the way the open command does,
// through the 16-bit pass, on real files through the POSIX host. A listed
// file is an NE file, or one of Wine's 16-bit modules (its .dll16, .exe16,
// .drv16 and .mod16 files): a PE file that carries its NE module, which a
// Wine prefix copies out into its system folder under the 8.3 name; that
// copy is what is listed. Each must be listed to its end without a message
// (modules without segments excepted: they get their header report), and
// the work file must hold exactly the lines the arrays describe, each
// shorter than 255 characters, followed by the uncounted half of the end of
// the listing. Prints one line per failure and a summary; exits 1 when
// anything failed or the list named no file.
//
//   tv_pass16_corpus LISTFILE   (one path a line)
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app_state.h"
#include "byte_view.h"
#include "corpus_util.h"
#include "listing_pass16.h"
#include "listing_store.h"
#include "open_file.h"
#include "posix_host.h"

namespace {

// The 16-bit end of a listing: 100 counted and 100 uncounted blank lines.
constexpr int kUncountedBlanks = 100;

// MZ header fields: where a Wine module keeps the length of the NE module
// it carries (the prefix's copy has 0 there), and the new-header offset.
constexpr uint32_t kCarriedLength = 0x28;
constexpr uint32_t kNewHeader = 0x3C;

// Whether an MZ header at `at` leads to an NE header.
bool NeAt(const ByteView& file, uint64_t at) {
  uint16_t mz = 0, signature = 0;
  uint32_t ne = 0;
  return file.U16(at, &mz) && mz == 0x5A4D && file.U32(at + kNewHeader, &ne) &&
         file.U16(at + ne, &signature) && signature == 0x454E;
}

// The NE module of a file: the file itself, or the NE module a Wine module
// carries, as the prefix copies it out. False when there is none.
bool NeModule(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* module) {
  const ByteView file{bytes.data(), bytes.size(), 0};
  if (NeAt(file, 0)) {
    *module = bytes;
    return true;
  }
  for (uint64_t at = 1; at + 0x40 <= bytes.size(); ++at) {
    uint32_t length = 0;
    if (!NeAt(file, at) || !file.U32(at + kCarriedLength, &length) || length < 0x40 || !file.Has(at, length)) continue;
    module->assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + length));
    std::memset(module->data() + kCarriedLength, 0, 4);
    return true;
  }
  return false;
}

// The name a prefix gives a module: the file name without a trailing "16".
std::string ModuleName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "16") == 0) name.resize(name.size() - 2);
  return name;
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
    std::fprintf(stderr, "usage: %s LISTFILE\n", argv[0]);
    return 2;
  }
  const std::vector<std::string> files = ReadFileList(argv[1]);
  if (files.empty()) {
    std::printf("no files in the list %s\n", argv[1]);
    return 1;
  }
  ScratchFolder folder("tv_pass16_corpus");
  if (!folder.ok()) return 1;
  PosixHost host;
  int failures = 0;
  uint64_t lines = 0, code = 0;
  uint32_t longest = 0;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> module;
    if (!NeModule(bytes, &module)) {
      std::printf("FAIL %s: no NE module in it\n", file.c_str());
      ++failures;
      continue;
    }
    // The module as a file of its own in the scratch folder.
    const std::string copy = ModuleName(file);
    std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(module.data()),
                                                static_cast<std::streamsize>(module.size()));
    auto app = std::make_unique<kesdrunState>(host);
    app->listingPass16 = DisassembleSegments16;
    std::string problem = OpenListedFile(*app, host, copy);
    // A module without segments has no code: the open says so.
    if (host.lastMessage.find("zero Segments") == std::string::npos) {
      if (problem.empty()) problem = app->isNeFile ? CheckWorkFile(*app, &longest) : "not taken as an NE file";
      if (!problem.empty()) {
        std::printf("FAIL %s: %s\n", file.c_str(), problem.c_str());
        ++failures;
      }
      lines += app->lineCount;
      code += app->codeLength;
    }
    app.reset();
    ::unlink(copy.c_str());
  }
  folder.Leave();
  std::printf("%zu NE modules listed, %d failed, %llu bytes of code, %llu lines, longest line %u\n", files.size(),
              failures, static_cast<unsigned long long>(code), static_cast<unsigned long long>(lines), longest);
  return failures ? 1 : 0;
}
