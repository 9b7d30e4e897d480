// A bounded mutation run of every lister over damaged copies of the test
// images; under the sanitizers of the native build any overrun or undefined
// behaviour fails it.
#include <gtest/gtest.h>

#include <random>

#include "image_builder.h"
#include "lister_targets.h"

namespace {

using namespace imagebuilder;

// A PE file that imports from itself and exports, and an NE file with
// both name tables and relocations that name itself.
std::vector<Bytes> Seeds() {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(16, 0xC3));
  pe.AddImports({{"SELF.DLL", {{"Alpha", 1}, {"", 2, true}, {"beta", 0}}}});
  ExportDef e;
  e.dllName = "SELF.DLL";
  e.base = 1;
  e.functions = {0x1000, 0x1004};
  e.names = {{"Alpha", 0}, {"beta", 1}};
  pe.AddExports(e);
  NeDef ne;
  ne.moduleName = "SELF";
  ne.residentNames = {{"A", 1}};
  ne.description = "d";
  ne.nonResidentNames = {{"B", 2}};
  ne.modules = {"SELF"};
  NeSegmentDef code;
  code.data = Bytes(32, 0x90);
  code.relocations = {{3, 1, 0, 1, 1, ""}, {3, 2, 2, 1, 0, "B"}, {3, 5, 4, 1, 2, ""}};
  ne.segments = {code};
  return {pe.Build(), BuildNe(ne)};
}

TEST(ListerMutations, DamagedImagesNeverOverrun) {
  std::mt19937 random(20260214);
  const int rounds = 20000;
  std::vector<Bytes> seeds = Seeds();
  // Fields worth hitting: header pointers, counts, table offsets.
  const std::vector<size_t> hot = {0x3C, 0x3D, 0x40 + 0x1C, 0x40 + 0x20, 0x40 + 0x22, 0x40 + 0x26,
                                   0x40 + 0x28, 0x40 + 0x2A, 0x40 + 0x2C, 0x40 + 0x32, 0x40 + 0x36,
                                   kPeOffset + 6, kPeOffset + 0x14, kPeOffset + 0x78, kPeOffset + 0x80,
                                   kPeSectionTable + 12, kPeSectionTable + 16, kPeSectionTable + 20};
  for (int round = 0; round < rounds; ++round) {
    Bytes b = Damaged(seeds[round % seeds.size()], random, hot);
    quenbar::RunEveryLister(b.data(), b.size());
  }
}

}  // namespace
