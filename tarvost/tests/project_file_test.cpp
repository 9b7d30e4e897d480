// Project files: the exact bytes of a project, save and reopen round trips
// of real listings, damaged projects refused cleanly, and the text copy.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "byte_view.h"
#include "image_builder.h"
#include "listing_pass16.h"
#include "listing_pass32.h"
#include "listing_store.h"
#include "memory_host.h"
#include "open_file.h"
#include "pass_fixtures.h"
#include "project_file.h"

namespace {

using namespace imagebuilder;

std::string Text(const std::shared_ptr<MemoryFileData>& f) {
  return f ? std::string(f->bytes.begin(), f->bytes.end()) : std::string("<none>");
}

void AddField(Bytes& b, const std::string& text, size_t field) {
  Append(b, text);
  b.insert(b.end(), field - text.size(), 0);
}

void AddZeros(Bytes& b, size_t n) { b.insert(b.end(), n, 0); }

// --- The bytes of a project

// A listing set up by hand: three lines, a marked import note, one import
// module with two functions and, when asked, two strings.
std::unique_ptr<kesdrunState> SyntheticListing(MemoryHost& host, bool strings, bool ne) {
  auto app = std::make_unique<kesdrunState>(host);
  EXPECT_TRUE(AllocateLineArrays(*app, 8 * 200, nullptr));
  std::snprintf(app->fileExtension, sizeof app->fileExtension, "exe");
  app->lineCount = 3;
  app->lineLengths[0] = 5;
  app->lineLengths[2] = 7;
  app->lineLengths[3] = 1;  // the filler after the listing
  app->lineEntries[2] = 9 | kLineImport;
  app->lineMarkers[2] = 0x0700;
  app->lineEntries[102] = 0x12345678 | kLineFound;  // the last line stored
  app->lineMarkers[102] = 0x0201;
  app->codeStartLine = 1;
  app->entryLine = 2;
  app->codeEndAddress = 0x401234;
  app->entryLineFound = 1;
  app->neGotoSegment = 3;
  app->neGotoOffset = 4;
  app->lastCodeSegment = 5;
  app->codeStartAddress = 0x401000;
  app->segmentCount = 2;
  app->codeReadLength = 0x12345;
  app->secondObjectDelta = 0xE00;
  app->codeEndIndex = 0x12340;
  app->codeGapStart = 0x401FFE;
  app->codeGapEnd = 0x403000;
  app->neSegmentStartLine[0] = 6;
  app->neSegmentEndLine[299] = 7;
  app->importModuleCount = 1;
  ImportModuleRecord& m = app->importModules[0];
  std::snprintf(m.name, sizeof m.name, "KERNEL32.dll");
  m.functionCount = 2;
  m.functions[0] = {0x402000, 0x9B, "ExitProcess", 0x5000};
  m.functions[1] = {0x402004, 7, "", 0x80000007};
  if (ne) {
    // Two segments, and the module above as the one module reference.
    app->isNeFile = 1;
    app->neAlignShift = 4;
    app->neSegmentCount = 2;
    app->neSegmentTable[0] = {5, 0x100, 0x0D50, 0x120};
    app->neSegmentTable[1] = {9, 0, 1, 0};
  }
  if (strings) {
    app->stringRefText = static_cast<char*>(host.Allocate(kStringRefTextBytes));
    app->stringRefOffsets = static_cast<uint32_t*>(host.Allocate(kStringRefOffsetBytes));
    std::memcpy(app->stringRefText, "\"Hello\"\0\"World\"", 16);
    app->stringRefOffsets[0] = 0;
    app->stringRefOffsets[1] = 8;
    app->stringRefCount = 2;
  }
  return app;
}

TEST(ProjectBytes, EveryRecordInItsPlace) {
  // Without strings and segments, then with both.
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "strings and NE segments" : "no strings, no NE segments");
    const bool strings = full, ne = full;
    MemoryHost host;
    auto app = SyntheticListing(host, strings, ne);
    host.AddFile("C:\\p.tvp", {});
    auto file = host.OpenFile("C:\\p.tvp", FileMode::CreateOutput);
    ASSERT_TRUE(WriteProjectFile(*app, *file));

    Bytes e;
    Append(e, "exe");
    e.push_back(0);
    for (uint32_t v : {3u, 1u, 2u, 0x401234u, 1u, strings ? 2u : 0u, 3u, 4u, 5u, 0x401000u}) Add32(e, v);
    Add16(e, ne ? 4 : 0);  // NE alignment shift
    Add16(e, 2);       // segment count
    Add16(e, 0x2345);  // low half of the code length
    Add32(e, 0);  // raw start
    Add32(e, 0);  // raw choice
    for (uint32_t v : {0xE00u, 0x12340u, 0x401FFEu, 0x403000u}) Add32(e, v);
    AddZeros(e, 4 * 13);
    ASSERT_EQ(e.size(), 126u);
    for (int i = 0; i < 300; ++i) {
      Add32(e, i == 0 ? 6 : 0);
      Add32(e, i == 299 ? 7 : 0);
    }
    ASSERT_EQ(e.size(), 2526u);
    AddField(e, "KERNEL32.dll", 80);
    Add16(e, 2);
    Add32(e, 0x402000);
    Add16(e, 0x9B);
    AddField(e, "ExitProcess", 80);
    Add32(e, 0x5000);
    Add32(e, 0x402004);
    Add16(e, 7);
    AddField(e, "", 80);
    Add32(e, 0x80000007);
    Add16(e, ne ? 2 : 0);  // NE segments
    Add16(e, ne ? 1 : 0);  // NE module references
    Add32(e, 0);           // raw 16-bit code
    if (ne) {
      // length, flags, sector, minimum allocation
      for (uint16_t v : {0x100, 0x0D50, 5, 0x120, 0, 1, 9, 0}) Add16(e, v);
    }
    AddZeros(e, 8);  // the spare segment record
    Bytes lengths(103, 0);
    lengths[0] = 5;
    lengths[2] = 7;
    lengths[3] = 1;
    e.insert(e.end(), lengths.begin(), lengths.end());
    Add32(e, 2);
    e.push_back(0x20);  // the top byte of the entry
    Add16(e, 0x0700);
    Add32(e, 102);
    e.push_back(0x12);
    Add16(e, 0x0201);
    AddZeros(e, 7);
    if (strings) {
      Add32(e, 0);
      Add32(e, 8);
      Bytes text(68, 0);
      std::memcpy(text.data(), "\"Hello\"\0\"World\"", 16);
      e.insert(e.end(), text.begin(), text.end());
    }
    EXPECT_EQ(host.File("C:\\p.tvp")->bytes, e);
  }
}

TEST(ProjectBytes, LinesPastTheArraysAreStoredBlankAndUnmarked) {
  // A listing that ends close to the arrays' end: lines L .. L + 99 are not
  // all there.
  MemoryHost host;
  auto app = std::make_unique<kesdrunState>(host);
  ASSERT_TRUE(AllocateLineArrays(*app, 8 * 60, nullptr));
  app->lineCount = 10;
  for (uint32_t i = 0; i < 60; ++i) {
    app->lineLengths[i] = static_cast<uint8_t>(i + 1);
    app->lineMarkers[i] = 0x0100;
  }
  host.AddFile("C:\\p.tvp", {});
  auto file = host.OpenFile("C:\\p.tvp", FileMode::CreateOutput);
  ASSERT_TRUE(WriteProjectFile(*app, *file));
  const Bytes& b = host.File("C:\\p.tvp")->bytes;
  const size_t lengths = 2526 + 16;
  ASSERT_EQ(b.size(), lengths + 110 + 59 * 7 + 7);
  EXPECT_EQ(b[lengths + 59], 60);
  EXPECT_EQ(Bytes(b.begin() + lengths + 60, b.begin() + lengths + 110), Bytes(50, 0));
  // The last marker record is line 59's.
  EXPECT_EQ(GetU32(&b[b.size() - 14]), 59u);
}

TEST(ProjectNames, TheLastExtensionIsReplaced) {
  const struct {
    const char* path;
    const char* ext;
    const char* expected;
  } cases[] = {
      {"C:\\W\\PROG.EXE", "tvp", "C:\\W\\PROG.tvp"},
      {"C:\\W\\PROG.tvp", "alf", "C:\\W\\PROG.alf"},
      {"C:\\W\\A.B.tvp", "EXE", "C:\\W\\A.B.EXE"},
      {"C:\\my.dir\\PROG", "tvp", "C:\\my.dir\\PROG.tvp"},
      {"C:\\W\\PROG.tvp", "", "C:\\W\\PROG"},
  };
  for (const auto& c : cases) {
    char out[kPathMax];
    ASSERT_TRUE(ReplaceExtension(out, sizeof out, c.path, c.ext));
    EXPECT_STREQ(out, c.expected);
  }
  char small[8];
  EXPECT_FALSE(ReplaceExtension(small, sizeof small, "C:\\W\\PROG.EXE", "tvp"));
}

// --- Round trips

// Everything a reopened listing must give back.
struct ListingSnapshot {
  // Line count, landmarks, the code range and the raw choice, what the
  // pass found of the code objects, and where Goto Code Location starts.
  std::vector<uint32_t> values;
  std::vector<std::string> lines;
  std::vector<uint32_t> entries;   // lines 0 .. L - 1
  std::vector<uint32_t> flags;     // lines 0 .. L + 99: the flag nibble
  std::vector<uint8_t> lengths;    // lines 0 .. L + 99
  std::vector<uint16_t> markers;   // lines 0 .. L + 99
  std::vector<std::string> strings;
  std::vector<std::string> imports;
  // The segments: count, shift, table and each one's lines.
  std::vector<uint32_t> segments;

  explicit ListingSnapshot(kesdrunState& app) {
    values = {app.lineCount, app.codeStartLine, app.entryLine, app.codeEndAddress, app.codeStartAddress,
              static_cast<uint32_t>(app.entryLineFound), static_cast<uint32_t>(app.rawBinary16),
              static_cast<uint32_t>(app.dosStyleFile), app.codeFileOffset, app.codeLength, app.codeRva,
              app.neGotoSegment, app.neGotoOffset, app.secondObjectDelta, app.codeEndIndex, app.codeGapStart,
              app.codeGapEnd, app.gotoAddress};
    segments = {app.segmentCount, app.neAlignShift, app.neSegmentCount, app.lastCodeSegment};
    for (int i = 0; i < kMaxSegments; ++i) {
      const NeSegmentEntry& e = app.neSegmentTable[i];
      segments.insert(segments.end(), {e.sector, e.length, e.flags, e.minAlloc, app.neSegmentStartLine[i],
                                       app.neSegmentEndLine[i]});
    }
    char text[kMaxLineLength + 1];
    for (uint32_t i = 0; i < app.lineCount; ++i) {
      ReadListingLine(app, i, text);
      lines.push_back(text);
      entries.push_back(app.lineEntries[i]);
    }
    for (uint32_t i = 0; i < app.lineCount + 100 && i < app.maxLines; ++i) {
      flags.push_back(app.lineEntries[i] & ~kLineOffsetMask);
      lengths.push_back(app.lineLengths[i]);
      markers.push_back(app.lineMarkers[i]);
    }
    for (uint32_t i = 0; i < app.stringRefCount; ++i) strings.push_back(app.stringRefText + app.stringRefOffsets[i]);
    for (uint32_t m = 0; m < app.importModuleCount; ++m) {
      const ImportModuleRecord& r = app.importModules[m];
      for (uint32_t f = 0; f < r.functionCount; ++f) {
        char row[256];
        std::snprintf(row, sizeof row, "%s %08X %04X %s %08X", r.name, r.functions[f].slotAddress,
                      r.functions[f].hint, r.functions[f].name, r.functions[f].slotValue);
        imports.push_back(row);
      }
    }
  }
};

void ExpectSame(const ListingSnapshot& a, const ListingSnapshot& b) {
  EXPECT_EQ(a.values, b.values);
  EXPECT_EQ(a.lines, b.lines);
  EXPECT_EQ(a.entries, b.entries);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.lengths, b.lengths);
  EXPECT_EQ(a.markers, b.markers);
  EXPECT_EQ(a.strings, b.strings);
  EXPECT_EQ(a.imports, b.imports);
  EXPECT_EQ(a.segments, b.segments);
}

// An NE program whose code calls KERNEL's ordinal 5 (a far call through
// a relocation), so the 16-bit pass adds an imported function.
Bytes SmallNeProgram() {
  NeDef ne;
  ne.moduleName = "HELLO";
  Bytes code = {0x9A, 0xFF, 0xFF, 0, 0, 0xCB};  // the chain ends at once
  code.resize(0x200, 0x90);
  NeRelocationDef call;
  call.sourceType = 3;
  call.flags = 1;
  call.offset = 1;
  call.target1 = 1;
  call.target2 = 5;
  ne.segments = {{kNeCodeSegment, code, 0, {call}}, {kNeDataSegment, Bytes(16, 0)},
                 {kNeCodeSegment | kNeMovable, Bytes{0xCB}}};
  ne.modules = {"KERNEL", "USER"};
  ne.entryPoint = 1u << 16;
  ne.bundles = {{1, {{0x01, 0}}}};
  return BuildNe(ne);
}

class ProjectTest : public ::testing::Test {
 protected:
  std::unique_ptr<kesdrunState> NewState() {
    auto s = std::make_unique<kesdrunState>(host);
    s->listingPass32 = DisassembleCode32;
    s->listingPass16 = DisassembleSegments16;
    return s;
  }

  // Lists bytes as C:\work\<name> in a fresh state, as File > Open does;
  // a raw binary starts at `start` (hexadecimal), as 16-bit code when asked.
  void List(const std::string& name, const Bytes& bytes, const char* start = "0", int use16 = 0) {
    app = NewState();
    ListAgain(name, bytes, start, use16);
  }
  void ListAgain(const std::string& name, const Bytes& bytes, const char* start = "0", int use16 = 0) {
    const std::string path = "C:\\work\\" + name;
    host.AddFile(path, bytes);
    app->projectFlag = 0;
    app->inputFile = OpenInputFile(*app, path.c_str());
    SetExaminedFileNames(*app, path.c_str());
    OpenRequest request;
    request.askRawStart = [start, use16](char* offset, int32_t* box) {
      std::snprintf(offset, kOffsetTextSize, "%s", start);
      *box = use16;
      return true;
    };
    ASSERT_EQ(OpenAndAnalyseFile(*app, request), 1) << ::testing::PrintToString(Messages());
    app->listingLoaded = 1;
  }

  // Marks two lines as a search or a goto does.
  void MarkLines() {
    for (uint32_t line : {app->codeStartLine + 3, app->lineCount - 2}) {
      app->lineEntries[line] |= kLineFound;
      app->lineMarkers[line] = 0x0900;
    }
  }

  bool Save(const std::string& project) { return SaveListingProject(*app, project.c_str()); }

  // Opens a project as Open Project does after its dialog: -1 when the
  // files were refused before the listing on screen was given up.
  int OpenProject(const std::string& project) {
    ProjectFiles files;
    if (!FindProjectFiles(*app, project.c_str(), &files)) return -1;
    SetExaminedFileNames(*app, files.examinedPath);
    app->listingLoaded = 0;
    int result = ReopenProject(*app, files);
    app->listingLoaded = result;
    return result;
  }

  // The program ends and starts again.
  void Restart() {
    app.reset();
    app = NewState();
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& msg : host.messages) m.push_back(msg.caption + ": " + msg.text);
    return m;
  }

  MemoryHost host;
  std::unique_ptr<kesdrunState> app;
};

TEST_F(ProjectTest, SavedListingsReopenAsTheyWere) {
  const struct {
    const char* name;
    Bytes bytes;
    const char* start;
    int use16;
  } cases[] = {
      {"rich.exe", RichPeFile(), "0", 0},
      {"two.vxd", TwoObjectLeFile(), "0", 0},
      // Raw code from a start past some junk, and a .COM file taken as
      // 32-bit code (its code at 100h).
      {"raw.bin", [] {
         Bytes b(0x20, 0xEE);
         Bytes code = RawCodeFile();
         b.insert(b.end(), code.begin(), code.end());
         return b;
       }(), "20", 0},
      {"prog.com", RawCodeFile(), "4", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    List(c.name, c.bytes, c.start, c.use16);
    MarkLines();
    ListingSnapshot before(*app);
    if (std::string(c.name) == "rich.exe") EXPECT_NE(app->secondObjectDelta, 0u);  // two code objects
    const std::string work = Text(host.File("C:\\work\\winsys"));
    char project[kPathMax];
    ASSERT_TRUE(ReplaceExtension(project, sizeof project, app->inputFileName, "tvp"));
    ASSERT_TRUE(Save(project));
    char listingText[kPathMax];
    ReplaceExtension(listingText, sizeof listingText, project, "alf");
    EXPECT_EQ(Text(host.File(listingText)), work);
    EXPECT_EQ(host.File(project)->createdAs, FileMode::CreateOutput);
    EXPECT_FALSE(app->projectFile);
    EXPECT_FALSE(app->listingTextFile);

    Restart();
    EXPECT_FALSE(host.File("C:\\work\\winsys"));
    ASSERT_EQ(OpenProject(project), 1) << ::testing::PrintToString(Messages());
    EXPECT_EQ(app->projectFlag, 1);
    EXPECT_STREQ(app->inputFileName, (std::string("C:\\work\\") + c.name).c_str());
    ListingSnapshot after(*app);
    ExpectSame(before, after);
    EXPECT_FALSE(app->projectFile);
    EXPECT_FALSE(app->listingTextFile);
    EXPECT_TRUE(host.messages.empty());
    // Arrays for the listing and its filler, not a memory probe's worth.
    EXPECT_EQ(app->maxLines, app->lineCount + 100);

    // A second save rewrites the project file alone, with the same bytes.
    const Bytes saved = host.File(project)->bytes;
    const auto text = host.File(listingText);
    ASSERT_TRUE(Save(project));
    EXPECT_EQ(host.File(listingText), text);
    EXPECT_EQ(Text(text), work);
    EXPECT_EQ(host.File(project)->bytes, saved);
    EXPECT_EQ(host.statusTexts.back(), std::string("Save ") + listingText + " Completed");
    // Closing keeps the listing text; no work file is left.
    Restart();
    EXPECT_EQ(Text(host.File(listingText)), work);
    EXPECT_FALSE(host.File("C:\\work\\winsys"));
  }
}

TEST_F(ProjectTest, SixteenBitListingsReopenAsTheyWere) {
  const struct {
    const char* name;
    Bytes bytes;
    const char* start;
  } cases[] = {
      {"hello.exe", SmallNeProgram(), "0"},
      // Raw 16-bit code of two pseudo-segments, from 10h.
      {"code16.bin", Bytes(0x11000, 0x90), "10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    List(c.name, c.bytes, c.start, 1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(app->segmentCount, 2u);
    if (app->isNeFile) ASSERT_GE(app->importModules[0].functionCount, 1u);
    MarkLines();
    ListingSnapshot before(*app);
    char project[kPathMax];
    ASSERT_TRUE(ReplaceExtension(project, sizeof project, app->inputFileName, "tvp"));
    ASSERT_TRUE(Save(project));
    Restart();
    ASSERT_EQ(OpenProject(project), 1) << ::testing::PrintToString(Messages());
    ExpectSame(before, ListingSnapshot(*app));
  }
}

TEST_F(ProjectTest, AnNeProjectFitsOnlyItsSegmentTable) {
  List("hello.exe", SmallNeProgram());
  ASSERT_TRUE(Save("C:\\work\\hello.tvp"));
  // The first segment's flags in the project (record 21, after the imports
  // and the counts) differ from the file's.
  Bytes& p = host.File("C:\\work\\hello.tvp")->bytes;
  size_t at = 2526;
  for (uint32_t m = 0; m < app->importModuleCount; ++m) at += 82 + 90 * app->importModules[m].functionCount;
  ASSERT_EQ(GetU16(&p[at]), app->neSegmentCount);
  ASSERT_EQ(GetU16(&p[at + 8 + 2]), app->neSegmentTable[0].flags);
  p[at + 8 + 2] ^= 0x10;
  Restart();
  EXPECT_EQ(OpenProject("C:\\work\\hello.tvp"), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Error: Project File hello.tvp Does Not Match hello.exe"});
  // The table read from the file stays as the file has it.
  EXPECT_EQ(app->projectFlag, 0);
}

TEST_F(ProjectTest, SavingWritesStatusTextsAndAProgressBar) {
  List("rich.exe", RichPeFile());
  host.statusTexts.clear();
  ASSERT_TRUE(Save("C:\\work\\rich.tvp"));
  EXPECT_EQ(host.statusTexts, (std::vector<std::string>{"Saving Project Info rich", "Saving Text To File rich",
                                                         "Text Save To File C:\\work\\rich.alf Completed"}));
  EXPECT_EQ(host.copyBegins, 1);
  EXPECT_EQ(host.copyEnds, 1);
  EXPECT_EQ(host.copyProgress, std::vector<unsigned>{100});
  EXPECT_EQ(app->copyBuffer, nullptr);
}

TEST_F(ProjectTest, AProjectKeepsTheLastExtensionOfItsFile) {
  List("a.b.exe", RichPeFile());
  EXPECT_STREQ(app->fileExtension, "exe");
  ASSERT_TRUE(Save("C:\\work\\a.b.tvp"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(host.File("C:\\work\\a.b.tvp")->bytes.data()), 4),
            std::string("exe\0", 4));
  Restart();
  ASSERT_EQ(OpenProject("C:\\work\\a.b.tvp"), 1);
  EXPECT_STREQ(app->inputFileName, "C:\\work\\a.b.exe");
}

TEST_F(ProjectTest, AFileWithALongerExtensionGetsNoProject) {
  List("page.html", RawCodeFile());
  EXPECT_FALSE(Save("C:\\work\\page.tvp"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Error: Cannot Save a Project for page.html:\nIts Extension Has "
                                                 "More Than 3 Characters, and a Project Keeps at Most 3."});
  EXPECT_FALSE(host.File("C:\\work\\page.tvp"));
  EXPECT_FALSE(host.File("C:\\work\\page.alf"));
}

TEST_F(ProjectTest, ARawSixteenBitProjectIsSizedAsSixteenBitCode) {
  // A .COM file above the 16-bit limit, taken as 16-bit code from 10h: the
  // reopen takes the same part of it, at 100h.
  Bytes com(70000, 0x90);
  List("big.com", com, "10", 1);
  ASSERT_EQ(app->rawBinary16, 1);
  ASSERT_EQ(app->codeLength, kComFileLimit - 0x10);
  ListingSnapshot before(*app);
  ASSERT_TRUE(Save("C:\\work\\big.tvp"));
  Restart();
  ASSERT_EQ(OpenProject("C:\\work\\big.tvp"), 1) << ::testing::PrintToString(Messages());
  ExpectSame(before, ListingSnapshot(*app));
  EXPECT_EQ(app->codeRva, 256u);
}

TEST_F(ProjectTest, ADosStyleWordThatDoesNotFitTheFileIsRefused) {
  // Raw binaries, taken as 32-bit and as 16-bit code: a .COM file's code
  // starts at 100h, any other's at 0. A project whose word says otherwise
  // (only that bit flipped) would list every address 100h off.
  const struct {
    const char* name;
    int use16;
  } cases[] = {{"boot.img", 0}, {"boot.img", 1}, {"prog.com", 0}, {"prog.com", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.use16 ? " as 16-bit code" : ""));
    List(c.name, RawCodeFile(), "0", c.use16);
    ASSERT_FALSE(HasFatalFailure());
    char project[kPathMax];
    ASSERT_TRUE(ReplaceExtension(project, sizeof project, app->inputFileName, "tvp"));
    ASSERT_TRUE(Save(project));
    Bytes& p = host.File(project)->bytes;
    ASSERT_EQ(GetU32(&p[54]) & kProjectRawDosStyle, std::string(c.name) == "prog.com" ? 1u : 0u);
    p[54] ^= kProjectRawDosStyle;
    Restart();
    EXPECT_EQ(OpenProject(project), 0);
    const std::string title = FileTitle(project);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error: Project File " + title + " Is Damaged"});
    EXPECT_EQ(app->listingLoaded, 0);
    host.messages.clear();
  }
}

TEST_F(ProjectTest, TheFlagNibbleAloneComesBackFromAMarkerRecord) {
  List("rich.exe", RichPeFile());
  ASSERT_TRUE(Save("C:\\work\\rich.tvp"));
  const uint32_t line = app->codeStartLine + 1;
  const uint32_t offset = app->lineEntries[line] & kLineOffsetMask;
  // The stored byte of a line far into the listing also carries offset bits.
  Bytes& p = host.File("C:\\work\\rich.tvp")->bytes;
  const size_t end = p.size() - 4 * app->stringRefCount - (app->stringRefOffsets[app->stringRefCount - 1] + 60);
  ASSERT_EQ(GetU32(&p[end - 7]), 0u);
  // Turn the end record into a record for `line`, then end again.
  Put32(p, end - 7, line);
  p[end - 3] = 0x2F;
  Put16(p, end - 2, 0x0300);
  p.insert(p.begin() + static_cast<long>(end), 7, 0);
  Restart();
  ASSERT_EQ(OpenProject("C:\\work\\rich.tvp"), 1) << ::testing::PrintToString(Messages());
  EXPECT_EQ(app->lineEntries[line], offset | kLineImport);
  EXPECT_EQ(app->lineMarkers[line], 0x0300);
}

TEST_F(ProjectTest, AProjectOpenedOverAListingKeepsNothingOfIt) {
  List("two.vxd", TwoObjectLeFile());
  ASSERT_TRUE(Save("C:\\work\\two.tvp"));
  ListAgain("rich.exe", RichPeFile());
  ASSERT_TRUE(host.File("C:\\work\\winsys"));
  ASSERT_EQ(app->menuRefFound, 1);
  ASSERT_EQ(OpenProject("C:\\work\\two.tvp"), 1);
  // Not its work file (an LE project skips the deletion the open makes)...
  EXPECT_FALSE(host.File("C:\\work\\winsys"));
  EXPECT_TRUE(host.File("C:\\work\\two.alf"));
  // ... nor its references.
  EXPECT_EQ(app->menuRefFound, 0);
  EXPECT_EQ(app->dialogRefFound, 0);
}

TEST_F(ProjectTest, AListingOpenedAfterAnotherKeepsNothingOfTheOthersValues) {
  // An NE library (no entry point) and a PE program; each is listed once in
  // a fresh program and once after the other. In both the values are its
  // own, and a project saved then reopens as it was.
  const Bytes library = [] {
    NeDef ne;
    ne.flags = 0x8002;  // a library
    ne.moduleName = "LIB";
    Bytes code = {0x55, 0x8B, 0xEC, 0x5D, 0xCB};
    code.resize(0x200, 0x90);
    ne.segments = {{kNeCodeSegment, code}, {kNeCodeSegment, Bytes{0xCB}}};
    return BuildNe(ne);
  }();
  const struct {
    const char* first;
    Bytes firstBytes;
    const char* second;
    Bytes secondBytes;
  } cases[] = {
      {"rich.exe", RichPeFile(), "lib.dll", library},
      {"hello.exe", SmallNeProgram(), "rich.exe", RichPeFile()},
      {"hello.exe", SmallNeProgram(), "lib.dll", library},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    List(c.second, c.secondBytes);
    ASSERT_FALSE(HasFatalFailure());
    const ListingSnapshot fresh(*app);
    List(c.first, c.firstBytes);
    ListAgain(c.second, c.secondBytes);
    ASSERT_FALSE(HasFatalFailure());
    ExpectSame(fresh, ListingSnapshot(*app));
    char project[kPathMax];
    ASSERT_TRUE(ReplaceExtension(project, sizeof project, app->inputFileName, "tvp"));
    ASSERT_TRUE(Save(project));
    List(c.first, c.firstBytes);
    ASSERT_EQ(OpenProject(project), 1) << ::testing::PrintToString(Messages());
    ExpectSame(fresh, ListingSnapshot(*app));
  }
}

// --- Damaged and stale projects

// Where the parts of a project lie, for the rich.exe fixture saved with
// its listing.
struct ProjectLayout {
  size_t segments = 0;  // the NE counts
  size_t lengths = 0;
  size_t markers = 0;
  size_t strings = 0;   // the string offsets
  size_t text = 0;      // the string block
  uint32_t lineCount = 0, stringCount = 0;
  uint16_t firstFunctions = 0;

  explicit ProjectLayout(const kesdrunState& app) {
    size_t at = 2526;
    for (uint32_t m = 0; m < app.importModuleCount; ++m) at += 82 + 90 * app.importModules[m].functionCount;
    firstFunctions = app.importModules[0].functionCount;
    segments = at;
    lengths = at + 16;
    markers = lengths + app.lineCount + 100;
    lineCount = app.lineCount;
    stringCount = app.stringRefCount;
  }
  void FindStrings(const Bytes& p) {
    size_t at = markers;
    while (GetU32(&p[at]) != 0) at += 7;
    strings = at + 7;
    text = strings + 4 * stringCount;
  }
};

class DamagedProject : public ProjectTest {
 protected:
  void SetUp() override {
    List("rich.exe", RichPeFile());
    MarkLines();
    ASSERT_GE(app->stringRefCount, 2u);
    ASSERT_GE(app->importModuleCount, 1u);
    ASSERT_TRUE(Save("C:\\work\\rich.tvp"));
    layout = std::make_unique<ProjectLayout>(*app);
    project = host.File("C:\\work\\rich.tvp")->bytes;
    layout->FindStrings(project);
    text = host.File("C:\\work\\rich.alf")->bytes;
    examined = RichPeFile();
  }

  // Opens the project, damaged by `damage`, over a listing of another file.
  void OpenDamaged(const std::function<void()>& damage) {
    host.AddFile("C:\\work\\rich.tvp", project);
    host.AddFile("C:\\work\\rich.alf", text);
    host.AddFile("C:\\work\\rich.exe", examined);
    damage();
    List("raw.bin", RawCodeFile());
    screen = app->lineCount;
    host.messages.clear();
    result = OpenProject("C:\\work\\rich.tvp");
  }

  std::unique_ptr<ProjectLayout> layout;
  Bytes project, text, examined;
  uint32_t screen = 0;
  int result = 0;
};

TEST_F(DamagedProject, IsRefusedWithItsMessageAndLeavesACleanState) {
  auto tvp = [this]() -> Bytes& { return host.File("C:\\work\\rich.tvp")->bytes; };
  auto alf = [this]() -> Bytes& { return host.File("C:\\work\\rich.alf")->bytes; };
  auto cut = [&](size_t at) { return [&, at] { tvp().resize(at); }; };
  const ProjectLayout& l = *layout;
  const std::string incomplete = "Error: Project File rich.tvp Is Incomplete";
  const std::string damaged = "Error: Project File rich.tvp Is Damaged";
  const std::string staleSource = "Error: Project File rich.tvp Does Not Match rich.exe";
  const std::string staleText = "Error: Project File rich.tvp Does Not Match rich.alf";
  const struct {
    const char* what;
    std::function<void()> damage;
    std::string message;
  } cases[] = {
      {"cut in the extension", cut(3), incomplete},
      {"cut in the header", cut(100), incomplete},
      {"cut in the imports", cut(2526 + 85), incomplete},
      {"cut in the NE counts", cut(l.segments + 3), incomplete},
      {"cut in the lengths", cut(l.lengths + 10), incomplete},
      {"cut in the markers", cut(l.markers + 3), incomplete},
      {"cut in the string offsets", cut(l.strings + 5), incomplete},
      {"cut before the end", cut(project.size() - 1), incomplete},
      {"a byte too many", [&] { tvp().push_back(0); }, damaged},
      {"line count past the limit", [&] { Put32(tvp(), 4, 0x07FFFF9C + 1); }, damaged},
      {"string count past 25,000", [&] { Put32(tvp(), 24, 25001); }, damaged},
      {"last code segment past 300", [&] { Put32(tvp(), 36, 301); }, damaged},
      {"code start line past the lines", [&] { Put32(tvp(), 8, l.lineCount + 100); }, damaged},
      {"a segment line past the lines", [&] { Put32(tvp(), 126 + 8 * 299 + 4, l.lineCount + 101); }, damaged},
      {"a reserved word set", [&] { Put32(tvp(), 50 + 4 * 6, 1); }, damaged},
      {"a raw flag unknown", [&] { Put32(tvp(), 54, 4); }, damaged},
      {"an extension with a separator", [&] { tvp()[1] = '\\'; }, damaged},
      {"an extension of four characters", [&] { tvp()[3] = 'x'; }, damaged},
      {"function count past 1,500", [&] { Put16(tvp(), 2526 + 80, 1501); }, damaged},
      {"module name unterminated", [&] { std::memset(&tvp()[2526], 'K', 80); }, damaged},
      {"function name unterminated", [&] { std::memset(&tvp()[2526 + 82 + 6], 'F', 80); }, damaged},
      {"NE segments past 300", [&] { Put16(tvp(), l.segments, 301); }, damaged},
      {"module references past 25", [&] { Put16(tvp(), l.segments + 2, 26); }, damaged},
      {"raw 16-bit flag other than the header's", [&] { Put32(tvp(), l.segments + 4, 1); }, damaged},
      {"raw choice for a PE file",
       [&] {
         Put32(tvp(), 54, 2);
         Put32(tvp(), l.segments + 4, 1);
       },
       damaged},
      {"a marker past the lines", [&] { Put32(tvp(), l.markers, l.lineCount + 100); }, damaged},
      {"string offsets descending",
       [&] {
         Put32(tvp(), l.strings, GetU32(&tvp()[l.strings + 4]));
         Put32(tvp(), l.strings + 4, 0);
       },
       damaged},
      {"last string unterminated", [&] { std::memset(&tvp()[tvp().size() - 60], 'x', 60); }, damaged},
      {"string block one past 1,000,000 bytes",
       [&] {
         Put32(tvp(), l.strings + 4 * (l.stringCount - 1), 1000000 - 60 + 1);
         tvp().resize(l.text + 1000000 + 1);
       },
       damaged},
      {"listing text a byte longer", [&] { alf().push_back('x'); }, staleText},
      {"listing text a byte shorter", [&] { alf().pop_back(); }, staleText},
      {"listing text of another file",
       [&] {
         std::string other = "header\r\n";
         for (int i = 0; i < 1000; ++i) other += "\r\n";
         alf().assign(other.begin(), other.end());
       },
       staleText},
      {"a line length changed", [&] { tvp()[l.lengths + 1] ^= 1; }, staleText},
      {"code length of another file", [&] { tvp()[48] ^= 1; }, staleSource},
      {"import module of another file", [&] { tvp()[2526] ^= 0x20; }, staleSource},
      {"examined file changed", [&] { host.File("C:\\work\\rich.exe")->bytes = RawCodeFile(); }, staleSource},
      {"examined file missing", [&] { host.DeleteFile("C:\\work\\rich.exe"); }, "Error: Could Not Find Source File"},
      {"listing text missing", [&] { host.DeleteFile("C:\\work\\rich.alf"); },
       "Tarvost Message: Load File Failed!\n\nCannot open files from Read Only Media such as CDROM or Write "
       "Protected Network Drives"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenDamaged(c.damage);
    EXPECT_NE(result, 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(app->projectFlag, 0);
    EXPECT_FALSE(app->projectFile);
    EXPECT_FALSE(app->listingTextFile);
    if (result == -1) {
      // Refused before the listing on screen was given up: it stays.
      EXPECT_EQ(app->lineCount, screen);
      EXPECT_TRUE(app->workFile);
      EXPECT_TRUE(app->inputFile);
      EXPECT_STREQ(app->inputFileName, "C:\\work\\raw.bin");
      EXPECT_TRUE(host.File("C:\\work\\winsys"));
    } else {
      // Refused while reading: no listing, nothing open, no work file,
      // the idle status text.
      EXPECT_EQ(app->listingLoaded, 0);
      EXPECT_EQ(host.statusTexts.back(), "Select a File for Disassembly");
      EXPECT_EQ(app->lineCount, 0u);
      EXPECT_FALSE(app->workFile);
      EXPECT_FALSE(app->inputFile);
      EXPECT_FALSE(host.File("C:\\work\\winsys"));
    }
    // A refused project's files stay as they are.
    EXPECT_TRUE(host.File("C:\\work\\rich.tvp"));
    // The next open works as ever.
    host.messages.clear();
    ListAgain("raw.bin", RawCodeFile());
    EXPECT_GT(app->lineCount, 0u);
  }
}

TEST_F(DamagedProject, TheHeaderIsCheckedBeforeTheListingOnScreenIsGivenUp) {
  OpenDamaged([&] { Put32(host.File("C:\\work\\rich.tvp")->bytes, 24, 25001); });
  EXPECT_EQ(result, -1);
  OpenDamaged([&] { host.File("C:\\work\\rich.alf")->bytes.resize(10); });
  EXPECT_EQ(result, -1);
}

TEST_F(DamagedProject, RandomDamageIsRefusedOrReadWithinBounds) {
  // Bytes set, bits flipped, counts written anywhere and files cut: each
  // project either opens or is refused, and the sanitizers see no stray
  // access either way.
  std::mt19937 rng(18);
  auto below = [&rng](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  const auto start = std::chrono::steady_clock::now();
  int opened = 0, refused = 0;
  for (int round = 0; round < 600 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20); ++round) {
    OpenDamaged([&] {
      Bytes& p = host.File("C:\\work\\rich.tvp")->bytes;
      for (int edit = 1 + static_cast<int>(below(4)); edit > 0 && !p.empty(); --edit) {
        const size_t at = below(p.size());
        switch (below(4)) {
          case 0: p[at] = static_cast<uint8_t>(rng()); break;
          case 1: p[at] ^= static_cast<uint8_t>(1u << below(8)); break;
          case 2:
            if (at + 4 <= p.size()) Put32(p, at, static_cast<uint32_t>(rng()) >> below(32));
            break;
          default: p.resize(at); break;
        }
      }
    });
    (result == 1 ? opened : refused)++;
    EXPECT_EQ(app->projectFlag, result == 1 ? 1 : 0);
    EXPECT_FALSE(app->projectFile);
    EXPECT_FALSE(app->listingTextFile);
    if (result == 1) {
      ASSERT_LE(app->lineCount + 100, app->maxLines);
      ASSERT_LE(app->stringRefCount, kMaxStringRefs);
    }
  }
  EXPECT_GT(refused, 0);
  std::printf("%d damaged projects refused, %d read\n", refused, opened);
}

// --- Saving failures

TEST_F(ProjectTest, FilesThatCannotBeCreatedAreReported) {
  List("rich.exe", RichPeFile());
  host.refuseCreate.insert("C:\\work\\rich.tvp");
  EXPECT_FALSE(Save("C:\\work\\rich.tvp"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Error: Could Not Create File C:\\work\\rich.tvp"});
  EXPECT_FALSE(host.File("C:\\work\\rich.alf"));

  host.messages.clear();
  host.refuseCreate = {"C:\\work\\rich.alf"};
  EXPECT_FALSE(Save("C:\\work\\rich.tvp"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Error: Could Not Create File C:\\work\\rich.alf"});
  // No project without its listing text.
  EXPECT_FALSE(host.File("C:\\work\\rich.tvp"));
  EXPECT_FALSE(app->projectFile);
}

TEST_F(ProjectTest, AFullDiskIsReportedForEitherFile) {
  List("rich.exe", RichPeFile());
  FlushListing(*app);
  const uint64_t size = host.File("C:\\work\\winsys")->bytes.size();
  host.writeBudget = 2000;  // the project file's first block fails
  EXPECT_FALSE(Save("C:\\work\\rich.tvp"));
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0].text, "Could Not Write Project File rich\n\nCheck that you have enough free disk space.");

  host.messages.clear();
  host.writeBudget = -1;
  ASSERT_TRUE(Save("C:\\work\\rich.tvp"));
  host.writeBudget = static_cast<long long>(host.File("C:\\work\\rich.tvp")->bytes.size());
  EXPECT_FALSE(Save("C:\\work\\rich.tvp"));
  char expected[256];
  std::snprintf(expected, sizeof expected,
                "Could not complete disassembly textfile creation.\nFile is only 0 out of %lu bytes "
                "complete.\n\nCheck that you have enough free disk space.",
                static_cast<unsigned long>(size));
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string("Error: ") + expected});
  EXPECT_EQ(host.statusTexts.back(), "Text Save To File C:\\work\\rich.alf Incomplete");
  EXPECT_EQ(host.copyEnds, host.copyBegins);
}

// A save over a project keeps the old one whole until the new one is.
TEST_F(ProjectTest, AFailedSaveOverAProjectLeavesTheOldOne) {
  List("rich.exe", RichPeFile());
  ASSERT_TRUE(Save("C:\\work\\rich.tvp"));
  const std::vector<uint8_t> saved = host.File("C:\\work\\rich.tvp")->bytes;
  ASSERT_FALSE(saved.empty());

  host.writeBudget = 2000;  // the new project's first block fails
  EXPECT_FALSE(Save("C:\\work\\rich.tvp"));
  EXPECT_EQ(host.messages[0].text, "Could Not Write Project File rich\n\nCheck that you have enough free disk space.");
  EXPECT_EQ(host.File("C:\\work\\rich.tvp")->bytes, saved);
  EXPECT_FALSE(host.File("C:\\work\\rich.tv~"));

  // The old project cannot be replaced (read-only, say).
  host.messages.clear();
  host.writeBudget = -1;
  host.refuseCreate = {"C:\\work\\rich.tvp"};
  EXPECT_FALSE(Save("C:\\work\\rich.tvp"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Error: Could Not Create File C:\\work\\rich.tvp"});
  EXPECT_EQ(host.File("C:\\work\\rich.tvp")->bytes, saved);
  EXPECT_FALSE(host.File("C:\\work\\rich.tv~"));

  // A whole one takes its place.
  host.refuseCreate.clear();
  app->lineMarkers[app->codeStartLine] = 3;
  ASSERT_TRUE(Save("C:\\work\\rich.tvp"));
  EXPECT_NE(host.File("C:\\work\\rich.tvp")->bytes, saved);
  EXPECT_FALSE(host.File("C:\\work\\rich.tv~"));
}

// A work file whose reads fail.
class UnreadableFile : public HostFile {
 public:
  bool Read(void*, uint32_t, uint32_t* got) override {
    *got = 0;
    return false;
  }
  bool Write(const void*, uint32_t) override { return true; }
  bool Seek(uint64_t) override { return true; }
  uint64_t Position() override { return 0; }
  uint64_t Size() override { return 5000; }
  bool Truncate() override { return true; }
};

TEST(ProjectCopy, AFailedReadIsReportedNotCompleted) {
  MemoryHost host;
  auto app = std::make_unique<kesdrunState>(host);
  app->workFile = std::make_unique<UnreadableFile>();
  app->listingTextFile = host.OpenFile("C:\\p.alf", FileMode::CreateOutput);
  std::snprintf(app->listingTextFileName, sizeof app->listingTextFileName, "C:\\p.alf");
  EXPECT_FALSE(SaveProjectAndText(*app));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("File is only 0 out of 5000 bytes complete."), std::string::npos);
  EXPECT_EQ(host.statusTexts.back(), "Text Save To File C:\\p.alf Incomplete");
  EXPECT_FALSE(app->listingTextFile);
}

TEST(ProjectCopy, SmallListingTextsAreCopiedWhole) {
  for (size_t size : {0, 1, 599, 600, 601, 603, 604, 700}) {
    SCOPED_TRACE(size);
    MemoryHost host;
    auto app = std::make_unique<kesdrunState>(host);
    Bytes work(size, 'w');
    host.AddFile("C:\\winsys", work);
    app->workFile = host.OpenFile("C:\\winsys", FileMode::ReadOnly);
    app->listingTextFile = host.OpenFile("C:\\p.alf", FileMode::CreateOutput);
    std::snprintf(app->listingTextFileName, sizeof app->listingTextFileName, "C:\\p.alf");
    EXPECT_TRUE(SaveProjectAndText(*app));
    EXPECT_EQ(host.File("C:\\p.alf")->bytes, work);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.statusTexts.back(), "Text Save To File C:\\p.alf Completed");
    EXPECT_EQ(host.copyProgress, size ? std::vector<unsigned>{100} : std::vector<unsigned>{});
  }
}

TEST(ProjectCopy, AListingWhoseTailNeverReachedTheWorkFileIsReported) {
  // 700 bytes of the listing are in the work file; the last 300 were lost
  // when the disk was full as they were written out.
  MemoryHost host;
  auto app = std::make_unique<kesdrunState>(host);
  app->workFile = host.OpenFile("C:\\winsys", FileMode::CreateWorkFile);
  ASSERT_TRUE(app->workFile->Write(Bytes(700, 'w').data(), 700));
  app->workBufferStart = 700;
  std::memset(app->workWriteBuffer, 't', 300);
  app->workBufferUsed = 300;
  host.writeBudget = 0;
  ASSERT_FALSE(FlushListing(*app));
  host.writeBudget = -1;  // room again for the copy

  app->listingTextFile = host.OpenFile("C:\\p.alf", FileMode::CreateOutput);
  std::snprintf(app->listingTextFileName, sizeof app->listingTextFileName, "C:\\p.alf");
  EXPECT_FALSE(SaveProjectAndText(*app));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("File is only 700 out of 1000 bytes complete."), std::string::npos);
  EXPECT_EQ(host.statusTexts.back(), "Text Save To File C:\\p.alf Incomplete");
}

TEST(ProjectCopy, NoCopyBufferIsReported) {
  MemoryHost host;
  auto app = std::make_unique<kesdrunState>(host);
  host.AddFile("C:\\winsys", Bytes(10, 'w'));
  app->workFile = host.OpenFile("C:\\winsys", FileMode::ReadOnly);
  app->listingTextFile = host.OpenFile("C:\\p.alf", FileMode::CreateOutput);
  host.allocationLimit = kCopyBufferSize - 1;
  EXPECT_FALSE(SaveProjectAndText(*app));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Cannot Allocate File Buffer Memory");
  EXPECT_FALSE(app->listingTextFile);
}

}  // namespace
