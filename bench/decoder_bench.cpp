// Decoder benchmark: decodes and formats the code sections of a PE32 file
// (by default wined3d.dll of the wine32 package) linearly, as the 32-bit
// listing pass does, and reports megabytes of code and instructions per
// second on one core. A second figure adds the item line of every
// instruction (address, bytes, fill, text).
//
//   decoder_bench [file.dll] [seconds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "decode_driver.h"
#include "posix_host.h"

namespace {

const char* const kDefaultFile = "/usr/lib/i386-linux-gnu/wine/i386-windows/wined3d.dll";

struct CodeSection {
  uint32_t address;  // image base + RVA
  std::vector<uint8_t> bytes;
};

uint32_t Read32(const std::vector<uint8_t>& f, size_t at) {
  return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (static_cast<uint32_t>(f[at + 3]) << 24);
}
uint16_t Read16(const std::vector<uint8_t>& f, size_t at) {
  return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}

// The executable sections of a PE32 image, from a minimal header walk with
// every offset checked against the file size.
bool FindCode(const std::vector<uint8_t>& f, std::vector<CodeSection>& out) {
  if (f.size() < 0x40 || f[0] != 'M' || f[1] != 'Z') return false;
  size_t pe = Read32(f, 0x3C);
  if (pe > f.size() || f.size() - pe < 24 || std::memcmp(&f[pe], "PE\0\0", 4) != 0) return false;
  size_t sections = Read16(f, pe + 6), optionalSize = Read16(f, pe + 20);
  size_t optional = pe + 24;
  if (f.size() - optional < 32 || optionalSize < 32) return false;
  uint32_t imageBase = Read32(f, optional + 28);
  size_t table = optional + optionalSize;
  for (size_t i = 0; i < sections; ++i) {
    size_t s = table + 40 * i;
    if (s > f.size() || f.size() - s < 40) return false;
    uint32_t rva = Read32(f, s + 12), rawSize = Read32(f, s + 16), rawOffset = Read32(f, s + 20);
    uint32_t flags = Read32(f, s + 36);
    if (!(flags & 0x20) && !(flags & 0x20000000)) continue;  // code / executable
    if (rawOffset > f.size() || rawSize > f.size() - rawOffset) return false;
    out.push_back(CodeSection{imageBase + rva, std::vector<uint8_t>(f.begin() + rawOffset,
                                                                     f.begin() + rawOffset + rawSize)});
  }
  return !out.empty();
}

const char kHex[] = "0123456789ABCDEF";

// The item line of an instruction: ":%08X ", its bytes, blanks to column 33,
// one blank and the text.
size_t ItemLine(char* line, uint32_t address, const uint8_t* bytes, int count, const char* text) {
  char* p = line;
  *p++ = ':';
  for (int i = 7; i >= 0; --i) *p++ = kHex[(address >> (4 * i)) & 15];
  *p++ = ' ';
  for (int i = 0; i < count; ++i) {
    *p++ = kHex[bytes[i] >> 4];
    *p++ = kHex[bytes[i] & 15];
  }
  while (p - line < 33) *p++ = ' ';
  *p++ = ' ';
  for (int i = 0; i < 80 && text[i]; ++i) *p++ = text[i];
  *p = 0;
  return static_cast<size_t>(p - line);
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = argc > 1 ? argv[1] : kDefaultFile;
  double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<CodeSection> code;
  if (image.empty() || !FindCode(image, code)) {
    std::fprintf(stderr, "decoder_bench: %s is not a PE32 file with code\n", file);
    return 1;
  }

  PosixHost host;
  kesdrunState app(host);
  app.engineMode = 1;
  const DispatchTable& table = CoreDispatchTable();
  size_t codeBytes = 0;
  for (const CodeSection& s : code) codeBytes += s.bytes.size();

  for (int withLines = 0; withLines < 2; ++withLines) {
    size_t rounds = 0, instructions = 0, lineBytes = 0;
    char line[512];
    auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    do {
      for (const CodeSection& s : code) {
        // The code buffer with its zeroed slack, as the loader provides it.
        std::vector<uint8_t> buffer(s.bytes.size() + kCodeBufferSlack, 0);
        std::copy(s.bytes.begin(), s.bytes.end(), buffer.begin());
        app.codeBuffer = buffer.data();
        app.codeBufferSize = static_cast<uint32_t>(buffer.size());
        int32_t end = static_cast<int32_t>(s.bytes.size());
        for (int32_t index = 0; index < end;) {
          int32_t last = decoder_test::DecodeItem(app, table, index, s.address, end);
          if (withLines) {
            lineBytes += ItemLine(line, s.address + static_cast<uint32_t>(index), &buffer[index],
                                  last - index + 1, app.instructionText);
          }
          ++instructions;
          index = last + 1;
        }
      }
      ++rounds;
      elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < seconds || rounds < 3);
    app.codeBuffer = nullptr;
    app.codeBufferSize = 0;
    double mb = static_cast<double>(codeBytes) * rounds / 1e6;
    std::printf("%s: %.2f MB of code in %zu sections, %zu rounds: %.1f MB/s, %.2f M instructions/s%s\n",
                withLines ? "decode + text + item line" : "decode + text", codeBytes / 1e6, code.size(),
                rounds, mb / elapsed, instructions / elapsed / 1e6,
                withLines ? (lineBytes ? "" : " (no lines?)") : "");
  }
  return 0;
}
