// A listing store in memory for the navigation tests: lines written as the
// passes write them, or a stored listing read back line by line.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "listing_store.h"
#include "memory_host.h"

// An item line: the address field, the bytes, blanks to column 33, one
// blank and the text (which then stands at column 34).
inline std::string ItemLine(const std::string& address, const std::string& bytes, const std::string& text) {
  std::string line = address + bytes;
  while (line.size() < 33) line += ' ';
  return line + " " + text;
}
inline std::string Item32(uint32_t address, const std::string& bytes, const std::string& text) {
  char field[16];
  std::snprintf(field, sizeof field, ":%08X ", address);
  return ItemLine(field, bytes, text);
}
inline std::string Item16(uint32_t segment, uint32_t offset, const std::string& bytes, const std::string& text) {
  char field[16];
  std::snprintf(field, sizeof field, ":%04u.%04X ", segment, offset);
  return ItemLine(field, bytes, text);
}

class ListingFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<kesdrunState>(host);
    ASSERT_TRUE(AllocateLineArrays(*app, 100000 * 8, nullptr));
    ASSERT_NE(CreateListingWorkFile(*app), nullptr);
    app->listingLoaded = 1;
  }
  void Add(const std::string& line) {
    if (line.empty()) {
      WriteBlankListingLine(*app);
    } else {
      WriteListingLine(*app, line.c_str());
    }
  }
  void Blanks(int n) {
    for (int i = 0; i < n; ++i) WriteBlankListingLine(*app);
  }
  // A listing of the pass fixtures as stored (the work file's lines); the
  // code starts after the "ASSEMBLY CODE LISTING" line.
  std::vector<std::string> LoadStored(const std::string& name) {
    std::ifstream in(std::string(TV_SOURCE_DIR) + "/tarvost/pass32/tests/listings/" + name, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      Add(lines[i]);
      if (lines[i].find("ASSEMBLY CODE LISTING") != std::string::npos) app->codeStartLine = app->lineCount;
    }
    return lines;
  }
  std::string Line(uint32_t i) {
    char text[kMaxLineLength + 1];
    ReadListingLine(*app, i, text);
    return text;
  }

  MemoryHost host;
  std::unique_ptr<kesdrunState> app;
};
