// Runs the 32-bit listing pass on files held in a MemoryHost, the way the
// open does (a file in no known format is taken as 32-bit code from offset
// 0), and reads the listing back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image_builder.h"
#include "listing_format.h"
#include "listing_pass32.h"
#include "listing_store.h"
#include "memory_host.h"
#include "open_file.h"

using namespace imagebuilder;

class PassTest : public ::testing::Test {
 protected:
  // Opens bytes as C:\work\<name> and writes the header report; the pass
  // does not run yet.
  int Open(const Bytes& file, const std::string& name = "code.bin") {
    app = std::make_unique<kesdrunState>(host);
    std::string path = "C:\\work\\" + name;
    host.AddFile(path, file);
    app->inputFile = OpenInputFile(*app, path.c_str());
    if (!app->inputFile) return -1;
    SetExaminedFileNames(*app, path.c_str());
    OpenRequest request;
    request.askRawStart = [](char* offset, int32_t* use16) {
      std::snprintf(offset, kOffsetTextSize, "0");
      *use16 = 0;
      return true;
    };
    int result = OpenAndAnalyseFile(*app, request);
    reportEnd = app->lineCount;
    return result;
  }

  // Opens and lists: the pass's result.
  int List(const Bytes& file, const std::string& name = "code.bin") {
    EXPECT_EQ(Open(file, name), 1);
    return DisassembleCode32(*app);
  }

  // Opens and lists with no memory for the pass's lookup aids, so that the
  // tables are searched in full: the pass's result.
  int ListWithoutLookupAids(const Bytes& file, const std::string& name = "code.bin") {
    EXPECT_EQ(Open(file, name), 1);
    host.allowAllocation = [](size_t) { return false; };
    int result = DisassembleCode32(*app);
    host.allowAllocation = nullptr;
    return result;
  }

  std::string Line(uint32_t i) {
    char text[kMaxLineLength + 1];
    ReadListingLine(*app, i, text);
    return text;
  }

  // Everything the pass wrote (counted lines).
  std::vector<std::string> PassLines() {
    std::vector<std::string> lines;
    for (uint32_t i = reportEnd; i < app->lineCount; ++i) lines.push_back(Line(i));
    return lines;
  }

  // The listed code: the pass's lines without the end of the listing.
  std::vector<std::string> Body() {
    std::vector<std::string> lines = PassLines();
    if (lines.size() >= 102 && lines[lines.size() - 2] == kEndOfListingLine) lines.resize(lines.size() - 102);
    return lines;
  }

  // Number of the item line of the item at address, or -1.
  int LineOf(uint32_t address) {
    char head[16];
    std::snprintf(head, sizeof head, ":%08X ", address);
    for (uint32_t i = reportEnd; i < app->lineCount; ++i) {
      if (Line(i).compare(0, 10, head) == 0) return static_cast<int>(i);
    }
    return -1;
  }

  // The lines written for the item at address: everything after the
  // previous item line (or banner and blank lines of the previous item)
  // through its own item line.
  std::vector<std::string> ItemBlock(uint32_t address) {
    int end = LineOf(address);
    if (end < 0) return {"no item at this address"};
    int start = end;
    while (start > static_cast<int>(reportEnd) && Line(start - 1)[0] != ':') --start;
    // Blank lines that end the previous item's block belong to it.
    std::vector<std::string> lines;
    for (int i = start; i <= end; ++i) lines.push_back(Line(i));
    return lines;
  }

  // Line k of ItemBlock(address); a missing item or a block without that
  // line fails the test.
  std::string BlockLine(uint32_t address, size_t k) {
    const std::vector<std::string> block = ItemBlock(address);
    if (LineOf(address) < 0 || k >= block.size()) {
      ADD_FAILURE() << "no line " << k << " in the block of the item at " << std::hex << address << ": "
                    << ::testing::PrintToString(block);
      return {};
    }
    return block[k];
  }

  // The flag bits of a written line; any other line fails the test.
  uint32_t Flags(uint32_t line) const {
    if (line >= app->lineCount) {
      ADD_FAILURE() << "no line " << static_cast<int32_t>(line) << " in a listing of " << app->lineCount;
      return 0;
    }
    return app->lineEntries[line] & ~kLineOffsetMask;
  }

  // The work file's bytes up to where the next line would go.
  std::string WorkFileText() {
    FlushListing(*app);
    std::shared_ptr<MemoryFileData> file = host.File(app->workFilePath);
    if (!file) return {};
    return std::string(file->bytes.begin(), file->bytes.begin() + ListingWritePosition(*app));
  }

  MemoryHost host;
  std::unique_ptr<kesdrunState> app;
  uint32_t reportEnd = 0;
};

// An item line as the format has it: ":%08X ", the bytes, blanks up to
// column 33, one blank, the text.
inline std::string ItemLine(uint32_t address, const std::string& hex, const std::string& text) {
  char head[16];
  std::snprintf(head, sizeof head, ":%08X ", address);
  std::string line = head + hex;
  if (line.size() < 33) line.resize(33, ' ');
  return line + " " + text;
}

// A dword as its bytes in the file ("%02X" each, least significant first),
// and as an address in a text ("%08X").
inline std::string Le32(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
  return text;
}
inline std::string Hex8(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}
