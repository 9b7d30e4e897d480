// Runs the 16-bit pass on files held in a MemoryHost, the way the open
// does (a file in no known format is taken as raw 16-bit code from offset
// 0), and reads the listing back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image_builder.h"
#include "listing_format.h"
#include "listing_pass16.h"
#include "listing_store.h"
#include "memory_host.h"
#include "open_file.h"

using namespace imagebuilder;

class Pass16Test : public ::testing::Test {
 protected:
  // Opens bytes as C:\work\<name> and runs the open with the 16-bit pass;
  // the open's result. `before` runs between the header report and the
  // pass.
  int List(const Bytes& file, const std::string& name = "code.bin",
           std::function<void(kesdrunState&)> before = {}) {
    if (!app) app = std::make_unique<kesdrunState>(host);
    const std::string path = "C:\\work\\" + name;
    host.AddFile(path, file);
    app->inputFile = OpenInputFile(*app, path.c_str());
    if (!app->inputFile) return -1;
    SetExaminedFileNames(*app, path.c_str());
    app->listingPass16 = [](kesdrunState& a) {
      Pass16Test* self = current;
      self->reportEnd = a.lineCount;
      if (self->before) self->before(a);
      return DisassembleSegments16(a);
    };
    this->before = std::move(before);
    current = this;
    OpenRequest request;
    request.askRawStart = [](char* offset, int32_t* use16) {
      std::snprintf(offset, kOffsetTextSize, "0");
      *use16 = 1;
      return true;
    };
    return OpenAndAnalyseFile(*app, request);
  }

  std::string Line(uint32_t i) {
    char text[kMaxLineLength + 1];
    ReadListingLine(*app, i, text);
    return text;
  }

  // The pass's counted lines without the blank lines of the end.
  std::vector<std::string> Body() {
    std::vector<std::string> lines;
    for (uint32_t i = reportEnd; i < app->lineCount; ++i) lines.push_back(Line(i));
    while (!lines.empty() && (lines.back() == " " || lines.back().empty())) lines.pop_back();
    return lines;
  }

  // The lines from the one that starts with `head` on, `count` of them;
  // "no line ..." stands for each line the listing does not have, so that
  // every one of the `count` may be looked at.
  std::vector<std::string> LinesFrom(const std::string& head, size_t count) {
    std::vector<std::string> body = Body();
    std::vector<std::string> lines;
    for (size_t i = 0; i < body.size() && lines.empty(); ++i) {
      if (body[i].compare(0, head.size(), head) == 0) {
        const size_t end = i + count < body.size() ? i + count : body.size();
        lines.assign(body.begin() + i, body.begin() + end);
      }
    }
    while (lines.size() < count) lines.push_back("no line " + head + " (+" + std::to_string(lines.size()) + ")");
    return lines;
  }

  // The item line at segment and offset.
  std::string ItemAt(uint32_t segment, uint32_t offset) {
    char head[16];
    std::snprintf(head, sizeof head, ":%04u.%04X ", segment, offset);
    return LinesFrom(head, 1)[0];
  }

  uint32_t Flags(uint32_t line) const { return app->lineEntries[line] & ~kLineOffsetMask; }

  MemoryHost host;
  std::unique_ptr<kesdrunState> app;
  uint32_t reportEnd = 0;
  std::function<void(kesdrunState&)> before;
  static inline Pass16Test* current = nullptr;
};

// An item line as the format has it.
inline std::string Item16(uint32_t segment, uint32_t offset, const std::string& hex, const std::string& text) {
  char head[16];
  std::snprintf(head, sizeof head, ":%04u.%04X ", segment, offset);
  std::string line = head + hex;
  if (line.size() < 33) line.resize(33, ' ');
  return line + " " + text;
}
