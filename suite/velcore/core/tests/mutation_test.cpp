// A bounded mutation run of every reader over damaged copies of the test
// images; under the sanitizers of the native build any overrun or undefined
// behaviour fails it.
#include <gtest/gtest.h>

#include <random>

#include "image_builder.h"
#include "reader_targets.h"

namespace {

using namespace imagebuilder;

std::vector<Bytes> Seeds() {
  NeOptions ne;
  ne.modules = {"KERNEL", "USER", "GDI", "VBRUN300"};
  PeOptions pe;
  pe.imports = {"KERNEL32.dll", "USER32.dll", "MSVCRT.dll"};
  pe.tail = "  LOADME.DLL  %s.DLL  C:\\X\\Y.dll ";
  Bytes vbx = NeFile(ne);
  vbx.resize(2048, 0);
  Bytes table = VbxTable({"GRID.VBX", "THREED.VBX"});
  std::copy(table.begin(), table.end(), vbx.begin() + 600);
  Bytes text;
  Append(text, "line one\r\n" + std::string(300, 'x') + "\r\n\x1A");
  return {NeFile(ne), PeFile(pe), vbx, WithHeaderWord("LE"), WithHeaderWord("LX"), text};
}

TEST(ReaderMutations, DamagedImagesNeverOverrun) {
  std::mt19937 random(20260101);
  const int rounds = 30000;
  std::vector<Bytes> seeds = Seeds();
  // Fields worth hitting: header offsets, counts, sizes and addresses.
  const size_t hot[] = {60, 61, 62, 63, 0x40 + 0x28, 0x40 + 0x2A, 0x40 + 0x36, kPeOffset + 6,
                        kPeOffset + 0x14, kPeOffset + 0x80, kPeOffset + 0x81,
                        kPeOffset + 24 + 0xE0 + 12, kPeOffset + 24 + 0xE0 + 16,
                        kPeOffset + 24 + 0xE0 + 20, kSectionRaw + 12, kSectionRaw + 14};
  for (int round = 0; round < rounds; ++round) {
    Bytes b = seeds[round % seeds.size()];
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits && !b.empty(); ++e) {
      switch (random() % 5) {
        case 0:  // a random byte anywhere
          b[random() % b.size()] = static_cast<uint8_t>(random());
          break;
        case 1: {  // a hot field
          size_t at = hot[random() % (sizeof hot / sizeof hot[0])];
          if (at < b.size()) b[at] = static_cast<uint8_t>(random());
          break;
        }
        case 2:  // extreme 16-bit value
          if (b.size() > 2) {
            size_t at = random() % (b.size() - 1);
            Put16(b, at, random() % 2 ? 0xFFFF : 0x8000);
          }
          break;
        case 3:  // cut the file
          b.resize(random() % (b.size() + 1));
          break;
        default:  // grow it
          b.resize(b.size() + random() % 64, static_cast<uint8_t>(random()));
          break;
      }
    }
    velcore::RunEveryReader(b.data(), b.size());
  }
}

}  // namespace
