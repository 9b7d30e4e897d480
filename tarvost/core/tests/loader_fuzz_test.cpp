// A bounded, deterministic random-mutation run over the loader's inputs:
// PE, LE and NE files (headers, sections and segments, imports, exports,
// entry and name tables, resources), NE resource tables and encoded names. Seeds are the test fixtures; every
// mutated input must be handled without a memory error (the sanitizers
// watch) and leave the tables within their capacities.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "demangle.h"
#include "loader_fixture.h"
#include "resources.h"

namespace {

// Each run stops after this many inputs, or earlier once this much time
// has passed on a slow machine.
constexpr auto kTimeBudget = std::chrono::seconds(25);

// Produces damaged copies of a seed file. Choices come straight from the engine by modulo, so a
// given seed value repeats the same inputs, and an input index in a failure message can be reached
// again by rerunning the same test.
class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}

  // Returns a value from 0 to n - 1, or 0 for an empty range, which avoids a division by zero when
  // the hot range has shrunk to nothing.
  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(rng_() % n) : 0; }

  // Applies one to six edits in turn to one copy, so later edits work on bytes already changed,
  // cut or shifted. Three in four aim at hotStart up to hotEnd, the rest at the whole file.
  Bytes Mutate(const Bytes& seed, size_t hotStart, size_t hotEnd) {
    Bytes b = seed;
    int edits = 1 + static_cast<int>(Below(6));
    for (int i = 0; i < edits && !b.empty(); ++i) {
      // Most edits land in the structures; some anywhere.
      size_t at = Below(4) ? hotStart + Below(static_cast<uint32_t>(std::min(hotEnd, b.size()) - hotStart))
                           : Below(static_cast<uint32_t>(b.size()));
      // An earlier cut may leave the copy shorter than hotStart. The range length computed above
      // then wraps to a huge number and the position lies past the end, so the edit is moved to
      // the last byte.
      if (at >= b.size()) at = b.size() - 1;
      switch (Below(6)) {
        case 0:
          b[at] = static_cast<uint8_t>(rng_());
          break;
        case 1:
          b[at] ^= static_cast<uint8_t>(1u << Below(8));
          break;
        case 2: {
          static const uint16_t kWords[] = {0, 1, 4, 5, 0x10, 0x40, 0x80, 0xFF, 0x7FFF, 0x8000, 0x8004, 0xFFFF};
          // A word that would run over the end is skipped, so an edit aimed at the last byte may
          // change nothing.
          if (at + 2 <= b.size()) Put16(b, at, kWords[Below(sizeof kWords / sizeof kWords[0])]);
          break;
        }
        case 3: {
          // Rebuilt on each use because two entries follow the current size: an offset or count
          // equal to the size, and one just past it, probe off-by-one bounds checks.
          const uint32_t kDwords[] = {0,          1,          0x20,       0x1000,     0x7FFFFFFF,
                                      0x80000000, 0xFFFFFFFF, 0xFFFFFFF0, 0x20000000, static_cast<uint32_t>(b.size()),
                                      static_cast<uint32_t>(b.size() + 1)};
          if (at + 4 <= b.size()) Put32(b, at, kDwords[Below(sizeof kDwords / sizeof kDwords[0])]);
          break;
        }
        case 4:
          // Keeps the byte at the position, so a cut never empties the copy and later edits still
          // have a byte to hit.
          b.resize(at + 1);
          break;
        default: {
          size_t len = 1 + Below(64);
          // Inserts 1 to 64 equal bytes and shifts the rest, so offsets stored in the headers no
          // longer match the tables they point to.
          b.insert(b.begin() + static_cast<long>(at), len, static_cast<uint8_t>(rng_()));
          break;
        }
      }
    }
    return b;
  }

  std::mt19937& rng() { return rng_; }

 private:
  std::mt19937 rng_;
};

// Runs mutated files through the whole open path and checks the resulting state after each one,
// whether the open succeeded or was refused.
class LoaderFuzz : public LoaderTest {
 protected:
  // Opens mutations of seed; every result must leave the tables in bounds.
  void Fuzz(const Bytes& seed, size_t hotStart, size_t hotEnd, int iterations, uint32_t seedValue) {
    Mutator m(seedValue);
    auto started = std::chrono::steady_clock::now();
    int opened = 0;
    for (int i = 0; i < iterations; ++i) {
      // One state serves 64 inputs in a row, so whatever a damaged file leaves behind is met by
      // the next open. A new state now and then limits how far such effects build up.
      if (i % 64 == 0) app = std::make_unique<kesdrunState>(host);
      host.messages.clear();
      Bytes input = m.Mutate(seed, hotStart, hotEnd);
      // The raw-file dialog: an offset that may lie beyond a short file,
      // then the start, then cancel.
      auto calls = std::make_shared<int>(0);
      const int use16 = static_cast<int>(m.Below(2));
      RawStartPrompt prompt = [calls, use16](char* text, int32_t* box) {
        // Refusing the third question ends the open for an input that turns down both offsets,
        // which would otherwise be asked about for ever.
        if (++*calls > 2) return false;
        std::snprintf(text, kOffsetTextSize, "%s", *calls == 1 ? "10" : "0");
        *box = use16;
        return true;
      };
      int result = OpenAgain("fuzz.exe", input, prompt);
      // OpenAgain returns -1 when the file cannot be opened from the host at all; that is a fault
      // of the test setup, not a legal answer to a damaged file.
      ASSERT_TRUE(result == 0 || result == 1) << i;
      opened += result;
      // An ASSERT that fails in there leaves only that helper, so the loop goes on and may report
      // further inputs.
      CheckTables(result, i);
      // The clock starts anew in each Fuzz call, so a test with two calls may take twice the
      // budget.
      if (std::chrono::steady_clock::now() - started > kTimeBudget) break;
    }
    // If each input were refused early, the checks of the code buffer would never run and the test
    // would pass without meaning much.
    EXPECT_GT(opened, 0);
  }

  void CheckTables(int result, int i) {
    const kesdrunState& a = *app;
    ASSERT_LE(a.segmentCount, static_cast<uint32_t>(kMaxSections)) << i;
    ASSERT_LE(a.importModuleCount, static_cast<uint32_t>(kMaxImportModules)) << i;
    for (uint32_t m = 0; m < a.importModuleCount; ++m) {
      ASSERT_LE(a.importModules[m].functionCount, kMaxImportFunctions) << i;
      // Strictly less, because the field also has to hold the terminating zero.
      ASSERT_LT(std::strlen(a.importModules[m].name), size_t(kNameField)) << i;
    }
    ASSERT_LE(a.exportCount, static_cast<uint32_t>(kMaxExports)) << i;
    ASSERT_LE(a.menuCount, static_cast<uint32_t>(kMaxMenus)) << i;
    ASSERT_LE(a.dialogCount, static_cast<uint32_t>(kMaxDialogs)) << i;
    for (uint32_t d = 0; d < a.dialogCount; ++d) ASSERT_LE(a.dialogs[d].controlCount, kMaxDialogControls) << i;
    ASSERT_LE(a.leObjectsRead, static_cast<uint32_t>(kMaxLeObjects)) << i;
    ASSERT_LE(a.neSegmentCount, static_cast<uint32_t>(kMaxSections)) << i;
    ASSERT_LE(a.neEntryCount, static_cast<uint32_t>(kMaxEntrySlots)) << i;
    // Element 0 is the number of DATA segments listed behind it, so it cannot exceed the number of
    // segments.
    ASSERT_LE(a.neDataSegments[0], a.segmentCount) << i;
    if (a.isNeFile) {
      // In an NE file the ordinal is also an index into the entry slots, so the capacity itself is
      // already out of range.
      ASSERT_LT(a.maxExportOrdinal, static_cast<uint32_t>(kMaxEntrySlots)) << i;
    }
    // The code buffer and the listing are checked for an accepted file only; a refused one may
    // have stopped before they were set up.
    if (result == 1) {
      // The sum is taken in 64 bits because a 32-bit one could wrap and pass: 0xFFFFFFF0 + 0x20
      // would come out as 0x10.
      ASSERT_LE(uint64_t(a.codeLength) + a.codeExtraLength, a.codeReadLength) << i;
      ASSERT_GE(uint64_t(a.codeBufferSize), uint64_t(a.codeReadLength) + kCodeBufferSlack) << i;
      ASSERT_LT(a.lineCount, a.maxLines) << i;
    }
  }
};

TEST_F(LoaderFuzz, PeFiles) {
  Bytes seed = SampleProgram();
  Fuzz(seed, 0, seed.size(), 2500, 1);
}

TEST_F(LoaderFuzz, PeHeadersAndSectionTable) {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x40, 0x90));
  pe.AddCode("CODE2", Bytes(0x40, 0x90));
  pe.AddData(".data", Bytes(0x10, 1));
  ExportDef e;
  e.dllName = "x.dll";
  e.functions = {0x1000, 0x2000, 0x3000};
  e.names = {{"A", 0}, {"B", 2}};
  pe.AddExports(e, ".rdata");
  pe.AddImports({{"K.dll", {{"F", 1}, {"", 2, true}}}}, ".rdata2");
  Bytes seed = pe.Build();
  // Three quarters of the edits fall in the first 0x400 bytes, where the PE headers and section
  // table sit, so the section data mostly stays sound behind damaged descriptions of it.
  Fuzz(seed, 0, 0x400, 2500, 2);
}

TEST_F(LoaderFuzz, PeResources) {
  Bytes seed = SampleProgram();
  // The ".rsrc" section is the last of the sample.
  Fuzz(seed, seed.size() - 0x200, seed.size(), 2500, 3);
  // Extended dialog templates, and resources in several languages.
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x10, 0x90));
  DialogDef d;
  d.caption = "Ex";
  d.controls = {{0x50010001, 0, 1, 0x80, "", "OK"}, {0x50810080, 0, 0x3E8, 0, "EDIT", "x"}};
  // The same type and id occur under two languages, so the language level of the resource tree has
  // more than one leaf to choose from.
  pe.AddResources({{5, 1, "", DialogExTemplate(d), 0x401},
                   {5, 1, "", DialogExTemplate(d), 0x409},
                   {4, 2, "", MenuTemplate({{0x90, 0, "&File"}}), 0x407},
                   {4, 2, "", MenuTemplate({{0x90, 0, "&File"}}), 0}});
  Bytes languages = pe.Build();
  Fuzz(languages, languages.size() - 0x200, languages.size(), 2500, 7);
}

TEST_F(LoaderFuzz, LeFiles) {
  LeDef s;
  s.objects = {{0x1234, 0, 0x2045, 2, "LCOD"}, {0x200, 0x10000, 0x0103, 1, ""}, {0x10, 0, 0x5, 1, "X"}};
  Bytes seed = BuildLe(s);
  Fuzz(seed, 0, 0x200, 2000, 4);
}

TEST_F(LoaderFuzz, NeFiles) {
  NeLayout layout;
  Bytes seed = BuildNe(SampleNeProgram(), &layout);
  // Most edits land in the header and the tables before the segment data.
  Fuzz(seed, NeLayout::kHeader, layout.segmentData[0], 3000, 7);
  seed = BuildNe(SampleNeLibrary(), &layout);
  // The layout was refilled for the library, so the range ends at its own segment data. The
  // non-resident names lie behind that data and are reached by the edits that land anywhere.
  Fuzz(seed, NeLayout::kHeader, layout.segmentData[0], 1000, 8);
}

TEST_F(LoaderFuzz, RealNeModule) {
  Bytes seed = ReadDiskFile(WineSystemFolder() + "/krnl386.exe");
  // A missing file reads as empty and so skips the test as well.
  if (seed.size() < 0x100) GTEST_SKIP() << "no krnl386.exe in " << WineSystemFolder();
  // Its header and tables lie in the first 8 KB.
  Fuzz(seed, 0x40, 0x2000, 1500, 9);
}

TEST_F(LoaderFuzz, NeResourceTables) {
  uint32_t table;
  Bytes seed = NeResourceFile(
      4,
      {{0x800E, {{0x8001, "", Bytes(8, 0)}}},
       {0x8004, {{0x8002, "", NeMenuTemplate({{0x10, 0, "&File"}, {0x80, 100, "E&xit"}})},
                 {0, "MAINMENU", NeMenuTemplate({{0x80, 5, "Go"}})}}},
       {0x8005, {{0x8010, "", NeDialog(true)}, {0, "PLAIN", NeDialog(false)}}}},
      &table);
  Mutator m(5);
  auto started = std::chrono::steady_clock::now();
  app = std::make_unique<kesdrunState>(host);
  uint32_t found = 0;
  for (int i = 0; i < 4000; ++i) {
    Bytes input = m.Mutate(seed, table, seed.size());
    host.AddFile("C:\\ne.exe", input);
    app->inputFile = OpenInputFile(*app, "C:\\ne.exe");
    app->inputFileSize = input.size();
    // The readers are called here without the open driver, so the fields they depend on are set by
    // hand for each input.
    app->isNeFile = 1;
    // One input in eight gets a random table position, from 0 up to 15 bytes past the end of the
    // file.
    app->resourceDelta = m.Below(8) ? table : m.Below(static_cast<uint32_t>(input.size() + 16));
    app->menuCount = ReadNeMenus(*app);
    app->dialogCount = ReadNeDialogs(*app);
    ASSERT_LE(app->menuCount, static_cast<uint32_t>(kMaxMenus));
    ASSERT_LE(app->dialogCount, static_cast<uint32_t>(kMaxDialogs));
    char text[kResourceTextSize];
    // The text offsets were taken from damaged templates, so following them has to be harmless
    // even when they point outside the file.
    for (uint32_t d = 0; d < app->dialogCount; ++d) {
      ReadResourceText(*app, app->dialogs[d].captionOffset, false, text);
      for (uint32_t c = 0; c < app->dialogs[d].controlCount; ++c) {
        ReadResourceText(*app, app->dialogs[d].controls[c].textOffset, false, text);
      }
    }
    found += app->menuCount + app->dialogCount;
    if (std::chrono::steady_clock::now() - started > kTimeBudget) break;
  }
  // Most mutations leave some resources to find.
  EXPECT_GT(found, 4000u);
}

TEST_F(LoaderFuzz, EncodedNames) {
  const std::string seeds[] = {"@TMessageBar@SetText$qpxc", "@TSeparatorGadget@$bctr$qii",
                               "@TApplication@$bdtr$qv", "@TLayoutWindow@RemoveChildLayoutMetrics$qr7TWindow",
                               "@TPoint@$badd$qrx6TPoint", "@TA@f$qit2"};
  // "@" and "$" appear three times each, so the characters that structure an encoded name are
  // drawn more often than the others.
  const char alphabet[] = "@$0123456789qxuzpnmrtcdilvbQ@$@$";
  Mutator m(6);
  char out[kDemangledMax + 1];
  for (int i = 0; i < 100000; ++i) {
    std::string name = seeds[m.Below(6)];
    int edits = 1 + static_cast<int>(m.Below(5));
    for (int e = 0; e < edits; ++e) {
      size_t at = m.Below(static_cast<uint32_t>(name.size() + 1));
      // The terminating zero is left out of the draw; inside a name it would end the text early
      // for DemangleName.
      char c = alphabet[m.Below(sizeof alphabet - 1)];
      switch (m.Below(4)) {
        case 0: name.insert(at, 1, c); break;
        case 1:
          if (at < name.size()) name[at] = c;
          break;
        case 2:
          if (at < name.size()) name.erase(at, 1);
          break;
        // Up to 119 copies of one character go in at once, so a few edits give very long names or
        // numbers with many digits and press on the output limit.
        default: name.insert(at, std::string(m.Below(120), c)); break;
      }
    }
    DemangleName(name.c_str(), out);
    ASSERT_LE(std::strlen(out), kDemangledMax) << name;
  }
}

}  // namespace
