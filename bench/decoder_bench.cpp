// Decoder benchmark: decodes and formats the code sections of a PE32 file
// (by default wined3d.dll of the wine32 package) linearly, as the 32-bit
// listing pass does, and reports megabytes of code and instructions per
// second on one core. A second figure adds the item line of every
// instruction (address, bytes, fill, text). The same bytes then go through
// the 16-bit pass's table, as a raw binary taken as 16-bit code is listed:
// in segments of at most 65,535 bytes, offsets from 0, with jump marks.
// Read as 16-bit code, 32-bit code falls into many more and shorter
// instructions (immediates and displacements split in two), so per byte
// the 16-bit figure is lower there; a raw image of genuine 16-bit code
// (such as /usr/share/bochs/BIOS-bochs-legacy of Debian's bochsbios) gives
// the 16-bit table a figure on the code it is meant for.
//
//   decoder_bench [file.dll] [seconds] [raw16.bin]
#include <algorithm>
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

std::vector<uint8_t> ReadFile(const char* file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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

// The item line of an instruction: ":%08X " (or ":%04lu.%04X " with the
// segment number in 16-bit code), its bytes, blanks to column 33, one blank
// and the text.
size_t ItemLine(char* line, int segment, uint32_t address, const uint8_t* bytes, int count, const char* text) {
  char* p = line;
  *p++ = ':';
  if (segment > 0) {
    for (int d = 1000; d > 0; d /= 10) *p++ = static_cast<char>('0' + segment / d % 10);
    *p++ = '.';
    for (int i = 3; i >= 0; --i) *p++ = kHex[(address >> (4 * i)) & 15];
  } else {
    for (int i = 7; i >= 0; --i) *p++ = kHex[(address >> (4 * i)) & 15];
  }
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

// One stretch of code decoded as a unit: a section (32-bit) or a segment.
struct Stretch {
  std::vector<uint8_t>* buffer;        // the section with its zeroed slack
  uint32_t start;                      // buffer position of index 0
  int32_t length;
  uint32_t address;                    // address of index 0
  int segment;                         // 16-bit segment number, 0 for 32-bit code
};

struct Figures {
  double megabytesPerSecond;
  double instructionsPerSecond;
};

// Decodes every stretch, round after round, for at least `seconds`.
Figures Run(kesdrunState& app, const DispatchTable& table, const std::vector<Stretch>& stretches,
            bool withLines, double seconds) {
  size_t rounds = 0, instructions = 0, bytes = 0, lineBytes = 0;
  char line[512];
  auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  do {
    for (const Stretch& s : stretches) {
      app.codeBuffer = s.buffer->data();
      app.codeBufferSize = static_cast<uint32_t>(s.buffer->size());
      app.segmentBufferOffset = s.start;
      if (app.jumpMarkMemory) std::memset(app.jumpMarkMemory, 0, kJumpMarkMemorySize);
      for (int32_t index = 0; index < s.length;) {
        int32_t last = decoder_test::DecodeItem(app, table, index, s.address, s.length);
        if (withLines) {
          lineBytes += ItemLine(line, s.segment, s.address + static_cast<uint32_t>(index),
                                &(*s.buffer)[s.start + index], last - index + 1, app.instructionText);
        }
        ++instructions;
        index = last + 1;
      }
      bytes += static_cast<size_t>(s.length);
    }
    ++rounds;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (elapsed < seconds || rounds < 3);
  app.codeBuffer = nullptr;
  app.codeBufferSize = 0;
  if (withLines && lineBytes == 0) std::printf("(no lines?)\n");
  return Figures{bytes / 1e6 / elapsed, instructions / elapsed / 1e6};
}

// The code buffer with its zeroed slack, as the loader provides it.
std::vector<uint8_t> WithSlack(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> buffer(bytes.size() + kCodeBufferSlack, 0);
  std::copy(bytes.begin(), bytes.end(), buffer.begin());
  return buffer;
}

// A buffer cut into the 16-bit pass's segments: at most 65,535 bytes each,
// one every 64 KB, numbered on from the segments already in `out`.
void AddSegments(std::vector<uint8_t>& buffer, int32_t length, std::vector<Stretch>& out) {
  for (int32_t at = 0; at < length; at += 65536) {
    out.push_back(Stretch{&buffer, static_cast<uint32_t>(at), std::min<int32_t>(length - at, 0xFFFF), 0,
                          static_cast<int>(out.size()) + 1});
  }
}

void Report(const char* what, const Figures& f, const Figures& base) {
  std::printf("  %-30s %6.1f MB/s, %6.2f M instructions/s (%3.0f%% of the 32-bit MB/s)\n", what,
              f.megabytesPerSecond, f.instructionsPerSecond, 100.0 * f.megabytesPerSecond / base.megabytesPerSecond);
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = argc > 1 ? argv[1] : kDefaultFile;
  double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
  const char* raw16File = argc > 3 ? argv[3] : nullptr;
  std::vector<uint8_t> image = ReadFile(file);
  std::vector<CodeSection> code;
  if (image.empty() || !FindCode(image, code)) {
    std::fprintf(stderr, "decoder_bench: %s is not a PE32 file with code\n", file);
    return 1;
  }
  std::vector<uint8_t> raw16;
  if (raw16File && (raw16 = ReadFile(raw16File)).empty()) {
    std::fprintf(stderr, "decoder_bench: cannot read %s\n", raw16File);
    return 1;
  }

  std::vector<std::vector<uint8_t>> buffers;
  std::vector<Stretch> sections, segments, rawSegments;
  size_t codeBytes = 0;
  for (const CodeSection& s : code) buffers.push_back(WithSlack(s.bytes));
  for (size_t i = 0; i < code.size(); ++i) {
    int32_t length = static_cast<int32_t>(code[i].bytes.size());
    sections.push_back(Stretch{&buffers[i], 0, length, code[i].address, 0});
    AddSegments(buffers[i], length, segments);
    codeBytes += code[i].bytes.size();
  }
  std::vector<uint8_t> raw16Buffer = WithSlack(raw16);
  AddSegments(raw16Buffer, static_cast<int32_t>(raw16.size()), rawSegments);
  std::printf("%s: %.2f MB of code in %zu sections\n", file, codeBytes / 1e6, code.size());

  PosixHost host;
  kesdrunState app(host);
  for (int withLines = 0; withLines < 2; ++withLines) {
    std::printf("%s:\n", withLines ? "decode + text + item line" : "decode + text");
    app.engineMode = 1;
    Figures wide = Run(app, CoreDispatchTable(), sections, withLines, seconds);
    Report("32-bit table", wide, wide);
    // The 16-bit pass: engineMode 0, jump marks, its own table.
    app.engineMode = 0;
    app.jumpMarkMemory = static_cast<uint8_t*>(host.Allocate(kJumpMarkMemorySize));
    Report("16-bit table, same bytes", Run(app, Use16DispatchTable(), segments, withLines, seconds), wide);
    if (!rawSegments.empty()) {
      Report("16-bit table, raw 16-bit file", Run(app, Use16DispatchTable(), rawSegments, withLines, seconds), wide);
    }
    FreeHostBuffer(app, app.jumpMarkMemory);
  }
  return 0;
}
