#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app_state.h"
#include "image_builder.h"
#include "listing_store.h"
#include "memory_host.h"
#include "open_file.h"

using namespace imagebuilder;

// A program with a menu, a dialog, imports by name and by ordinal and
// exports with and without names.
inline Bytes SampleProgram() {
  PeBuilder pe;
  pe.entrySection = pe.AddCode(".text", Bytes(0x300, 0xC3));
  pe.entryOffset = 0x10;
  pe.AddData(".data", Bytes(0x40, 1));
  pe.AddImports({{"KERNEL32.dll", {{"ExitProcess", 0x9B}, {"", 3, true}, {"GetVersion", 0x10}, {"", 9, true}}},
                 {"WSOCK32.dll", {{"", 7, true}}}});
  ExportDef e;
  e.dllName = "prog.exe";
  e.base = 1;
  e.functions = {0x1000, 0x1010, 0x1020, 0x1030, 0x1040, 0x0800};
  e.names = {{"Gamma", 2}, {"Alpha", 0}, {"@TDialog@Execute$qv", 3}};
  pe.AddExports(e);
  DialogDef d;
  d.caption = "About";
  d.controls = {{0x50010001, 0, 1, 0x80, "", "OK"},
                {0x50810080, 0, 101, 0, "EDIT", "text"},
                {0x50000000, 0, 0xFFFF, 0x82, "", "Line one\nmore"}};
  pe.AddResources({{4, 100, "", MenuTemplate({{0x10, 0, "&File"}, {0, 100, "&Open"}, {0x80, 101, "E&xit"},
                                               {0x90, 0, "&Help"}, {0x80, 200, "&About..."}})},
                   {5, 0, "ABOUTBOX", DialogTemplate(d)}});
  return pe.Build();
}

// A program: CODE, DATA and CODE segments, two module references, a menu
// and a dialog, named entries in both name tables and entries without a
// name past them.
inline NeDef SampleNeProgram() {
  NeDef ne;
  ne.entryPoint = 0x00010010;  // 1:0010
  ne.autoDataSegment = 2;
  ne.segments = {{kNeCodeSegment | kNeMovable, Bytes(0x40, 0x90)},
                 {kNeDataSegment, Bytes(0x20, 'd')},
                 {kNeCodeSegment, Bytes(0x30, 0xC3)}};
  ne.modules = {"KERNEL", "USER"};
  ne.moduleName = "SAMPLE";
  ne.residentNames = {{"WINMAIN", 1}};
  ne.description = "Sample program";
  ne.nonResidentNames = {{"HELPER", 2}, {"@TApp@Run$qv", 4}};
  ne.bundles = {{1, {{0x01, 0x0010}, {0x01, 0x0020}}},          // ordinals 1, 2
                {0xFF, {{0x00, 0x0008, 3}, {0x03, 0x0004, 1}}},  // 3, 4
                {3, {{0x00, 0x0000}, {0x01, 0x0012}, {0x00, 0x0024}}}};  // 5 to 7
  ne.resources = {{0x8004, {{0x8001, "", NeMenuTemplate({{0x10, 0, "&File"}, {0x80, 100, "E&xit"}})}}},
                  {0x8005, {{0x8010, "", NeDialog(false)}}}};
  return ne;
}

// A library with 30 module references, no program entry, an entry table
// that starts with ordinals without an entry, a 64 KB code segment and its
// non-resident names behind it, past 64 KB into the file.
inline NeDef SampleNeLibrary() {
  NeDef ne;
  ne.flags = 0x8001;
  ne.alignShift = 9;
  ne.segments = {{kNeCodeSegment | kNeMovable, Bytes(0x10000, 0x90)}, {kNeDataSegment | kNeMovable, Bytes(0x10, 0)}};
  for (int i = 1; i <= 30; ++i) ne.modules.push_back("MOD" + std::to_string(i));
  ne.moduleName = "LIBRARY";
  ne.residentNames = {{"FIRST", 6}};
  ne.description = "A library";
  ne.nonResidentNames = {{"MOVED", 9}, {"FAR", 8}};
  ne.nonResidentLast = true;
  ne.bundles = {{0, {}, 5},                                            // ordinals 1 to 5
                {1, {{0x01, 0x0100}, {0x00, 0x0200}}},                 // 6, 7
                {0xFF, {{0x01, 0x0002, 2}, {0x01, 0xFFF0, 1}}}};        // 8, 9
  return ne;
}

// The bytes of a file on disk (empty when it cannot be read).
inline Bytes ReadDiskFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The system folder of the 32-bit Wine prefix the tests run in (the one
// scripts/test makes), which holds Wine's 16-bit NE modules.
inline std::string WineSystemFolder() {
  const char* prefix = std::getenv("WINEPREFIX");
  return std::string(prefix && *prefix ? prefix : TV_DEFAULT_WINEPREFIX) + "/drive_c/windows/system32";
}

// Opens files held in a MemoryHost the way the open command does, and reads
// the listing back.
class LoaderTest : public ::testing::Test {
 protected:
  // Opens bytes as C:\work\<name> in a fresh state.
  int Open(const std::string& name, const Bytes& bytes, RawStartPrompt prompt = {}) {
    app = std::make_unique<kesdrunState>(host);
    return OpenAgain(name, bytes, std::move(prompt));
  }

  // Opens another file in the same state, as the next open command would.
  int OpenAgain(const std::string& name, const Bytes& bytes, RawStartPrompt prompt = {}) {
    std::string path = "C:\\work\\" + name;
    host.AddFile(path, bytes);
    host.File(path)->zeroTail = zeroTail;
    app->inputFile = OpenInputFile(*app, path.c_str());
    if (!app->inputFile) return -1;
    SetExaminedFileNames(*app, path.c_str());
    OpenRequest request;
    request.askRawStart = std::move(prompt);
    return OpenAndAnalyseFile(*app, request);
  }

  // A prompt that answers with this offset text and 16-bit choice, and
  // records what it was shown.
  RawStartPrompt Answer(const std::string& text, int use16 = 0) {
    return [this, text, use16](char* offset, int32_t* box) {
      shownTexts.push_back(offset);
      shownBoxes.push_back(*box);
      std::snprintf(offset, kOffsetTextSize, "%s", text.c_str());
      *box = use16;
      return true;
    };
  }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    char line[kMaxLineLength + 1];
    for (uint32_t i = 0; i < app->lineCount; ++i) {
      ReadListingLine(*app, i, line);
      lines.push_back(line);
    }
    return lines;
  }

  // The listing as text, one "\n" after each line.
  std::string Listing() {
    std::string text;
    for (const std::string& l : Lines()) text += l + "\n";
    return text;
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& msg : host.messages) m.push_back(msg.caption + ": " + msg.text);
    return m;
  }

  MemoryHost host;
  // Files opened read on as this many zero bytes past their bytes.
  uint64_t zeroTail = 0;
  std::unique_ptr<kesdrunState> app;
  std::vector<std::string> shownTexts;
  std::vector<int> shownBoxes;
};
