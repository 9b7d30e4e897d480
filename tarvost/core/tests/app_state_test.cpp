/*
 * Builds application states over an in-memory host and compares their fields, then looks at what
 * the host holds once a state is gone. The constructor reads the profile, the current folder and
 * the version from the host, so a test that changes one of these does so before it makes the
 * state. Tests of saving put the first state in an inner block: leaving it runs the destructor,
 * and a second state on the same host shows what was stored. The last test checks the memory
 * blocks of the POSIX host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "app_state.h"
#include "listing_store.h"
#include "memory_host.h"
#include "posix_host.h"
#include "settings.h"

namespace {

TEST(AppState, DefaultsWithoutASettingsFile) {
  MemoryHost host;
  host.currentDir = "C:\\tools";
  auto appHolder = std::make_unique<kesdrunState>(host);
  kesdrunState& app = *appHolder;
  EXPECT_EQ(app.fileFilterIndex, 1u);
  EXPECT_EQ(app.barRowSetting, 0u);
  EXPECT_EQ(app.barRow, 0u);
  EXPECT_EQ(app.lastBarRow, 0u);
  EXPECT_EQ(app.defaultLogFont.height, -11);
  EXPECT_EQ(app.defaultLogFont.width, 0);
  EXPECT_EQ(app.defaultLogFont.weight, 400);
  EXPECT_EQ(app.defaultLogFont.charSet, 0);
  EXPECT_EQ(app.defaultLogFont.outPrecision, 3);
  EXPECT_EQ(app.defaultLogFont.clipPrecision, 2);
  EXPECT_EQ(app.defaultLogFont.quality, 1);
  EXPECT_EQ(app.defaultLogFont.pitchAndFamily, 49);
  EXPECT_STREQ(app.defaultLogFont.faceName, "Courier New");
  EXPECT_EQ(app.fontDialogFlags, 195u);
  EXPECT_STREQ(app.fontStyleName, "Regular");
  EXPECT_EQ(app.fontType, 8192);
  // The path is the host's current folder plus a backslash and the help file's name.
  EXPECT_STREQ(app.helpFilePath, "C:\\tools\\Kolbrin.HLP");
  EXPECT_EQ(app.findFlags, 0x11001u);
  EXPECT_EQ(app.selectionStart, kNoSelection);
  EXPECT_EQ(app.selectionEnd, kNoSelection);
  EXPECT_EQ(app.demangleNames, 1);
  EXPECT_EQ(app.annotateReferences, 1);
  EXPECT_EQ(app.textX, 10);
  EXPECT_EQ(app.textY, 40);
  EXPECT_EQ(app.lastWriteOk, 1);
  EXPECT_EQ(app.lastReadOk, 1);
  EXPECT_STREQ(app.lineTerminator, "\r\n");
  ASSERT_NE(app.scratchBuffer, nullptr);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(app.scratchBuffer[i], 0);
}

TEST(AppState, TablesAreClearWhereverTheStateIsMade) {
  MemoryHost host;
  // Looks at the FileTableData base alone, byte by byte, because other members start with values
  // such as 400 or 10. Padding bytes count too, so setting the members one at a time might not be
  // enough to pass.
  const auto clear = [](const kesdrunState& app) {
    const char* tables = reinterpret_cast<const char*>(static_cast<const FileTableData*>(&app));
    return std::all_of(tables, tables + sizeof(FileTableData), [](char c) { return c == 0; });
  };
  // In memory that held something else: everything is cleared.
  std::vector<char> memory(sizeof(kesdrunState) + alignof(kesdrunState), '\xAB');
  // The buffer is longer than the state by one alignment, so std::align can move the start up to a
  // fitting address and still have room; it may change both variables.
  void* at = memory.data();
  size_t room = memory.size();
  ASSERT_NE(std::align(alignof(kesdrunState), sizeof(kesdrunState), at, room), nullptr);
  kesdrunState* placed = ::new (at) kesdrunState(host);
  EXPECT_TRUE(clear(*placed));
  // The vector owns raw bytes and will not destroy the object, so the destructor is called by hand
  // while the memory and the host still exist.
  placed->~kesdrunState();
  // Made with new (zeroed memory).
  auto made = std::make_unique<kesdrunState>(host);
  EXPECT_TRUE(clear(*made));
  made->ClearFileTables();
  EXPECT_TRUE(clear(*made));
}

TEST(AppState, SettingsAreReadWithTheirWidths) {
  MemoryHost host;
  auto set = [&](const char* section, const char* key, const char* value) {
    host.WriteProfileString(section, key, value, "kolbrin.ini");
  };
  set("FILE FILTER", "Filter", "4");
  set("HIGHLIGHTBAR", "POS", "17");
  set("DEFAULT FONT", "F1", "14");
  set("DEFAULT FONT", "F5", "700");
  set("DEFAULT FONT", "F9", "511");  // low byte kept
  set("DEFAULT FONT", "F15", "Liberation Mono with a name far longer than thirty-two");
  set("DEFAULT FONT", "F17", "65537");  // 16 bits kept
  auto appHolder = std::make_unique<kesdrunState>(host);
  kesdrunState& app = *appHolder;
  EXPECT_EQ(app.fileFilterIndex, 4u);
  EXPECT_EQ(app.barRowSetting, 17u);
  EXPECT_EQ(app.barRow, 17u);
  EXPECT_EQ(app.lastBarRow, 17u);
  // F1 is stored with its sign turned, so 14 becomes -14.
  EXPECT_EQ(app.defaultLogFont.height, -14);
  EXPECT_EQ(app.defaultLogFont.weight, 700);
  // 511 is 1FFh, and its low byte is FFh.
  EXPECT_EQ(app.defaultLogFont.charSet, 0xFF);
  // The name is cut to 31 characters, which with the terminator makes 32.
  EXPECT_EQ(std::string(app.defaultLogFont.faceName), std::string("Liberation Mono with a name far"));
  // 65537 is 10001h, so the low 16 bits leave 1.
  EXPECT_EQ(app.fontType, 1);
}

TEST(AppState, SavedFontSettingsAreReadBackAtTheNextStart) {
  MemoryHost host;
  {
    auto holder = std::make_unique<kesdrunState>(host);
    kesdrunState& app = *holder;
    FontSettings& f = app.defaultLogFont;
    f.height = -16;
    f.width = 7;
    f.escapement = 900;
    f.orientation = 450;
    f.weight = 700;
    f.italic = 1;
    f.underline = 1;
    f.strikeOut = 1;
    f.charSet = 204;
    f.outPrecision = 4;
    f.clipPrecision = 3;
    f.quality = 2;
    f.pitchAndFamily = 50;
    std::snprintf(f.faceName, sizeof f.faceName, "Liberation Mono");
    app.fontDialogFlags = 0x41;
    std::snprintf(app.fontStyleName, sizeof app.fontStyleName, "Bold Italic");
    app.fontType = 0x2200;
    WriteFontSettings(app);
  }
  EXPECT_EQ(host.ProfileValue("DEFAULT FONT", "F1"), "16");
  EXPECT_EQ(host.ProfileValue("DEFAULT FONT", "F14"), "65");
  EXPECT_EQ(host.ProfileValue("DEFAULT FONT", "F15"), "Liberation Mono");
  auto nextHolder = std::make_unique<kesdrunState>(host);
  kesdrunState& next = *nextHolder;
  const FontSettings& f = next.defaultLogFont;
  EXPECT_EQ(f.height, -16);
  EXPECT_EQ(f.width, 7);
  EXPECT_EQ(f.escapement, 900);
  EXPECT_EQ(f.orientation, 450);
  EXPECT_EQ(f.weight, 700);
  EXPECT_EQ(f.italic + f.underline + f.strikeOut, 3);
  EXPECT_EQ(f.charSet, 204);
  EXPECT_EQ(f.outPrecision, 4);
  EXPECT_EQ(f.clipPrecision, 3);
  EXPECT_EQ(f.quality, 2);
  EXPECT_EQ(f.pitchAndFamily, 50);
  EXPECT_STREQ(f.faceName, "Liberation Mono");
  EXPECT_EQ(next.fontDialogFlags, 0x41u);
  EXPECT_STREQ(next.fontStyleName, "Bold Italic");
  EXPECT_EQ(next.fontType, 0x2200);
}

TEST(AppState, ShutdownStoresTheBarRowAndRemovesTheWorkFile) {
  MemoryHost host;
  std::string workPath;
  {
    auto appHolder = std::make_unique<kesdrunState>(host);
    kesdrunState& app = *appHolder;
    ASSERT_TRUE(AllocateLineArrays(app, 8000, nullptr));
    ASSERT_NE(CreateListingWorkFile(app), nullptr);
    WriteListingLine(app, "line");
    // The path is copied now because the state holding it is destroyed at the end of the block,
    // before the file is looked for.
    workPath = app.workFilePath;
    // The destructor stores this field, and the next state fills barRow from the same key.
    app.barRowSetting = 9;
  }
  EXPECT_EQ(host.ProfileValue("HIGHLIGHTBAR", "POS"), "9");
  EXPECT_FALSE(host.File(workPath));
  // The next start shows the bar on the stored row.
  auto nextHolder = std::make_unique<kesdrunState>(host);
  kesdrunState& next = *nextHolder;
  EXPECT_EQ(next.barRow, 9u);
}

TEST(AppState, ShutdownKeepsAProjectsListingText) {
  MemoryHost host;
  host.AddFile("C:\\work\\prog.alf", {});
  {
    auto appHolder = std::make_unique<kesdrunState>(host);
    kesdrunState& app = *appHolder;
    app.workFile = host.OpenFile("C:\\work\\prog.alf", FileMode::ReadOnly);
    std::snprintf(app.workFilePath, sizeof app.workFilePath, "C:\\work\\prog.alf");
    // With this flag set the destructor leaves the file at workFilePath in place; in the test
    // before, which does not set it, the file is removed.
    app.projectFlag = 1;
  }
  EXPECT_TRUE(host.File("C:\\work\\prog.alf"));
}

TEST(AppState, Windows9xIsTheHighBitAloneOfTheTopNibble) {
  // The top four bits have to be exactly 8: C0000A04h also has the high bit set, but C is not 8,
  // and 90000004h fails in the same way. 8FFF0004h passes because the lower bits do not count.
  const struct {
    uint32_t version;
    int expected;
  } cases[] = {{0xC0000A04, 0}, {0x80000004, 1}, {0x8FFF0004, 1}, {0x0A280105, 0}, {0x90000004, 0}};
  for (const auto& c : cases) {
    MemoryHost host;
    host.version = c.version;
    auto appHolder = std::make_unique<kesdrunState>(host);
    kesdrunState& app = *appHolder;
    EXPECT_EQ(app.isWindows9x, c.expected) << std::hex << c.version;
  }
}

TEST(AppState, AVeryLongCurrentFolderStillGivesATerminatedHelpPath) {
  MemoryHost host;
  // The folder has 253 characters, and the 12 of \Kolbrin.HLP would bring the path to 265.
  host.currentDir = "C:\\" + std::string(250, 'd');
  auto appHolder = std::make_unique<kesdrunState>(host);
  kesdrunState& app = *appHolder;
  std::string help = app.helpFilePath;
  // Comparing the tail shows that the file name survived whole. A result shorter than 12
  // characters would make substr throw, as the subtraction wraps around.
  EXPECT_EQ(help.substr(help.size() - 12), "\\Kolbrin.HLP");
}

// The native host's blocks: zeroed and aligned, also where a block of the
// same size was just written and freed (the heap hands such a block back,
// a large block is mapped afresh).
TEST(PosixHostMemory, BlocksComeZeroedAfterAFreedBlockWasWritten) {
  PosixHost host;
  for (size_t size : {size_t(100), size_t(64 * 1024), size_t(1000000)}) {
    SCOPED_TRACE(size);
    // The second round can get back the block that the first one filled with ABh, so memory that
    // is zero just by being fresh is not enough.
    for (int round = 0; round < 2; ++round) {
      auto* block = static_cast<uint8_t*>(host.Allocate(size));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
      EXPECT_EQ(std::count(block, block + size, 0), static_cast<std::ptrdiff_t>(size));
      std::memset(block, 0xAB, size);
      host.Free(block);
    }
  }
  host.Free(nullptr);
}

}  // namespace
