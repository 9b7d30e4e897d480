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
  const std::vector<size_t> hot = {60, 61, 62, 63, 0x40 + 0x28, 0x40 + 0x2A, 0x40 + 0x36, kPeOffset + 6,
                                   kPeOffset + 0x14, kPeOffset + 0x80, kPeOffset + 0x81,
                                   kPeOffset + 24 + 0xE0 + 12, kPeOffset + 24 + 0xE0 + 16,
                                   kPeOffset + 24 + 0xE0 + 20, kSectionRaw + 12, kSectionRaw + 14};
  for (int round = 0; round < rounds; ++round) {
    Bytes b = Damaged(seeds[round % seeds.size()], random, hot);
    velcore::RunEveryReader(b.data(), b.size());
  }
}

}  // namespace
