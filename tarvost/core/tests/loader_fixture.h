#pragma once

#include <gtest/gtest.h>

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
  std::unique_ptr<kesdrunState> app;
  std::vector<std::string> shownTexts;
  std::vector<int> shownBoxes;
};
