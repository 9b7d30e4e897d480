// The open driver: detection, raw files, buffers, the capacity probe, the
// work file, reopen mode and the pass hook.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "image_io.h"
#include "loader_fixture.h"

namespace {

using OpenFile = LoaderTest;

Bytes WithSignature(const char* signature, size_t size = 0x200) {
  Bytes b(size, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 0x80);
  b[0x80] = signature[0];
  b[0x81] = signature[1];
  return b;
}

TEST_F(OpenFile, DetectionByTheSignatureAtTheNewHeader) {
  struct Case {
    const char* what;
    Bytes file;
    bool prompt;  // offered as a raw binary
    int pe, le, ne;
  };
  PeBuilder pe;
  pe.AddCode(".text", Bytes(16, 0x90));
  LeDef le;
  le.objects = {{0x10, 0, 0x2005, 1, "LCOD"}};
  NeDef ne;
  ne.segments = {{kNeCodeSegment, Bytes(0x200, 0x90)}};
  Bytes noMz(40, 0x90);
  Bytes shortMz = {'M', 'Z'};
  const Case cases[] = {
      {"a 40-byte file without MZ", noMz, true, 0, 0, 0},
      {"a PE file", pe.Build(), false, 1, 0, 0},
      {"an LE file", BuildLe(le), false, 0, 1, 0},
      {"an NE file", BuildNe(ne), false, 0, 0, 1},
      {"a DOS program", WithSignature("\x0E\x1F"), true, 0, 0, 0},
      {"a file of just MZ", shortMz, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shownTexts.clear();
    EXPECT_EQ(Open("file.bin", c.file, Answer("0")), 1);
    EXPECT_EQ(!shownTexts.empty(), c.prompt);
    if (c.prompt) {
      EXPECT_EQ(shownTexts[0], "00000000");
    }
    EXPECT_EQ(app->isPeFile, c.pe);
    EXPECT_EQ(app->isLeFile, c.le);
    EXPECT_EQ(app->isNeFile, c.ne);
    EXPECT_EQ(app->flatImage, c.pe || c.ne ? 0 : 1);
    EXPECT_TRUE(host.messages.empty());
  }
}

TEST_F(OpenFile, FilesThatCannotBeRead) {
  // Nothing at all: the open fails without a word.
  EXPECT_EQ(Open("empty.exe", {}), 0);
  EXPECT_TRUE(host.messages.empty());
  // A new header beyond the end of the file.
  Bytes b = WithSignature("PE");
  Put32(b, 0x3C, 0x8000);
  EXPECT_EQ(Open("far.exe", b), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Tarvost Message: File Cannot Be Read"});
}

TEST_F(OpenFile, AShortHeaderIsNotCompletedFromThePreviousFile) {
  LeDef le;
  le.objects = {{0x10, 0, 0x2005, 1, "LCOD"}, {0x10, 0, 0x2005, 1, "LDAT"}};
  ASSERT_EQ(Open("full.386", BuildLe(le)), 1);
  ASSERT_EQ(app->leObjectCount, 2u);
  // The same header cut off right after its CPU and OS words.
  Bytes cut = BuildLe(le);
  cut.resize(0x80 + 0x0C);
  ASSERT_EQ(OpenAgain("cut.386", cut), 1);
  EXPECT_EQ(app->leObjectCount, 0u);
  EXPECT_EQ(app->leObjectsRead, 0u);
  EXPECT_EQ(app->codeLength, 0u);
}

// A prompt that gives these answers one after the other, then cancels.
RawStartPrompt Script(std::vector<std::pair<std::string, int>> answers, std::vector<std::string>* shown) {
  auto next = std::make_shared<size_t>(0);
  return [answers, shown, next](char* text, int32_t* box) {
    shown->push_back(std::string(text) + (*box ? " [16]" : ""));
    if (*next >= answers.size()) return false;
    std::snprintf(text, kOffsetTextSize, "%s", answers[*next].first.c_str());
    *box = answers[*next].second;
    ++*next;
    return true;
  };
}

TEST_F(OpenFile, RawStartOffsetRules) {
  struct Case {
    const char* name;
    size_t size;
    std::vector<std::pair<std::string, int>> answers;
    std::vector<std::string> shown;     // what the dialog showed each time
    std::vector<std::string> messages;  // the messages in between
    int result;
    uint32_t offset, length, rva;
  };
  const Case cases[] = {
      {"x.bin", 40, {{"28", 0}, {"27", 0}}, {"00000000", "28"},
       {"Error: File Offset 28 Is Greater or Equal to File Size 28"}, 1, 0x27, 1, 0},
      {"x.bin", 40, {{"1G", 0}, {"10", 0}}, {"00000000", "1G"},
       {"Error: File Offset Entry 1G Is An Invalid Hex Number"}, 1, 0x10, 0x18, 0},
      {"x.bin", 40, {}, {"00000000"}, {}, 0, 0, 0, 0},
      {"x.bin", 40, {{"0", 1}}, {"00000000"}, {}, 1, 0, 40, 0},
      // A .COM file: the 16-bit box comes ticked, code starts at 100h and
      // at most 65,435 bytes are taken.
      {"PROG.COM", 70000, {{"0", 1}}, {"00000000 [16]"}, {}, 1, 0, 65435, 0x100},
      {"prog.com", 70000, {{"10", 1}}, {"00000000 [16]"}, {}, 1, 0x10, 65435 - 0x10, 0x100},
      // The start is checked against the size taken, not the full size.
      {"PROG.COM", 70000, {{"FF9B", 1}, {"FF9A", 1}}, {"00000000 [16]", "FF9B [16]"},
       {"Error: File Offset FF9B Is Greater or Equal to File Size FF9B"}, 1, 0xFF9A, 1, 0x100},
      // Taken as 32-bit code, a .COM file keeps its whole size.
      {"PROG.COM", 70000, {{"0", 0}}, {"00000000 [16]"}, {}, 1, 0, 70000, 0x100},
      {"Prog.Com", 70000, {{"0", 1}}, {"00000000 [16]"}, {}, 1, 0, 65435, 0x100},
      // Only the extension makes a .COM file.
      {"fw.combined.bin", 70000, {{"0", 1}}, {"00000000"}, {}, 1, 0, 70000, 0},
      {"www.example.com\\x.bin", 70000, {{"0", 1}}, {"00000000"}, {}, 1, 0, 70000, 0},
      {"www.example.com\\x", 70000, {{"0", 1}}, {"00000000"}, {}, 1, 0, 70000, 0},
      {"prog.com.bak", 70000, {{"0", 1}}, {"00000000"}, {}, 1, 0, 70000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
    host.messages.clear();
    std::vector<std::string> shown;
    EXPECT_EQ(Open(c.name, Bytes(c.size, 0x90), Script(c.answers, &shown)), c.result);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Messages(), c.messages);
    if (c.result != 1) {
      EXPECT_EQ(app->lineCount, 0u);
      continue;
    }
    EXPECT_EQ(app->codeFileOffset, c.offset);
    EXPECT_EQ(app->codeLength, c.length);
    EXPECT_EQ(app->codeReadLength, c.length);
    EXPECT_EQ(app->sectionTable[0].rawSize, c.length);
    EXPECT_EQ(app->codeRva, c.rva);
    EXPECT_EQ(app->dataRva, c.rva ? c.rva : c.offset);
    EXPECT_STREQ(app->firstCodeObjectName, "BinaryCode");
    EXPECT_GE(app->codeBufferSize, app->codeReadLength + kCodeBufferSlack);
  }
}

TEST_F(OpenFile, ParseHexTakesEightDigitsAtMost) {
  app = std::make_unique<kesdrunState>(host);
  struct Case {
    const char* text;
    uint32_t value;
    int error;
  } const cases[] = {
      {"", 0, 0},          {"0", 0, 0},          {"28", 0x28, 0},           {"00000028", 0x28, 0},
      {"1a2B", 0x1A2B, 0}, {"ffffffff", 0xFFFFFFFF, 0}, {"123456789", 0x12345678, 0},
      {"12G4", 0, 1},      {" 1", 0, 1},          {"-1", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t v = ParseHex(*app, c.text);
    EXPECT_EQ(app->hexParseError, c.error);
    if (!c.error) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST_F(OpenFile, FileNamesKeepTheLastExtension) {
  app = std::make_unique<kesdrunState>(host);
  struct Case {
    const char* path;
    const char* title;
    const char* extension;
  } const cases[] = {
      {"C:\\w\\PROG.EXE", "PROG.EXE", "EXE"},
      {"C:\\w\\page.html", "page.html", "html"},
      {"a.b.exe", "a.b.exe", "exe"},
      {"C:\\dir.d\\noext", "noext", ""},
      {"Z:/tmp/x.vxd", "x.vxd", "vxd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SetExaminedFileNames(*app, c.path);
    EXPECT_STREQ(app->displayFileName, c.title);
    EXPECT_STREQ(app->fileExtension, c.extension);
  }
  EXPECT_EQ(OpenInputFile(*app, ""), nullptr);
  EXPECT_EQ(OpenInputFile(*app, "C:\\missing.exe"), nullptr);
  EXPECT_STREQ(app->inputFileName, "C:\\missing.exe");
}

TEST_F(OpenFile, StatusTextsFollowTheSteps) {
  ASSERT_EQ(Open("x.bin", Bytes(10, 0x90), Answer("0")), 1);
  EXPECT_EQ(host.statusTexts, (std::vector<std::string>{"Allocating Memory", "Allocating Memory (1000000 Bytes)",
                                                         "Loading File x.bin"}));
  EXPECT_EQ(host.beeps, 1);
}

TEST_F(OpenFile, AFailedOpenSaysWhatTheFileCouldNotBeOpenedAs) {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x10, 0x90));
  pe.AddExports({"cut.dll", 1, {0x1000}, {{"F", 0}}});
  Bytes cut = pe.Build();
  cut.resize(pe.sections[1].rawOffset);  // the export table is gone
  NeDef noSegments;  // the NE reader refuses it, with its message
  noSegments.moduleName = "EMPTY";
  auto cancel = [](char*, int32_t*) { return false; };
  struct Case {
    const char* name;
    Bytes bytes;
    RawStartPrompt prompt;
    const char* status;
  } const cases[] = {
      {"empty.exe", {}, nullptr, "Could Not Open empty.exe - Select a File for Disassembly"},
      {"cut.dll", cut, nullptr, "Could Not Open cut.dll as a PE File - Select a File for Disassembly"},
      {"raw.bin", Bytes(40, 0x90), cancel, "Could Not Open raw.bin as a Binary File - Select a File for Disassembly"},
      {"empty.drv", BuildNe(noSegments), nullptr, "Could Not Open empty.drv as an NE File - Select a File for Disassembly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.statusTexts.clear();
    EXPECT_EQ(Open(c.name, c.bytes, c.prompt), 0);
    ASSERT_FALSE(host.statusTexts.empty());
    EXPECT_EQ(host.statusTexts.back(), c.status);
  }
  // A pass that ends the open with 0 has given its own status text.
  host.statusTexts.clear();
  app = std::make_unique<kesdrunState>(host);
  app->listingPass32 = [](kesdrunState& a) {
    a.host->SetStatusText("Disassembly Cancelled by User - Select a File for Disassembly");
    return 0;
  };
  EXPECT_EQ(OpenAgain("a.bin", Bytes(40, 0x90), Answer("0")), 0);
  EXPECT_EQ(host.statusTexts.back(), "Disassembly Cancelled by User - Select a File for Disassembly");
}

TEST_F(OpenFile, CapacityProbe) {
  struct Case {
    const char* what;
    uint64_t code;
    size_t refuseAbove;  // 0: no limit
    uint32_t total;
  } const cases[] = {
      {"10 bytes of code still get the 1,000,000-byte budget", 10, 0, 1000000},
      // A line for every byte of code, and room for the report and the
      // end of the listing.
      {"a line per byte of code when that is more", 400000, 0, 4000000},
      {"short of memory: down by the step, stop at the floor", 10, 700000, 400000},
      {"nothing fits: no total at all", 10, 60000, 0},
      {"short of memory at a larger budget", 400000, 1100000, 1000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.allocationLimit = c.refuseAbove;
    host.statusTexts.clear();
    app = std::make_unique<kesdrunState>(host);
    EXPECT_EQ(ProbeLineCapacity(*app, c.code), c.total);
    EXPECT_LE(host.statusTexts.size(), 64u);
  }
  // Memory that keeps the probe swinging ends within its bound with a total
  // that could be allocated.
  host.allocationLimit = 7000000;
  uint32_t total = ProbeLineCapacity(*app, 2000000);
  EXPECT_GT(total, 0u);
  EXPECT_LE(total, 7000000u);
  host.allocationLimit = 0;

  // The listing of a 10-byte file holds 125,000 lines.
  ASSERT_EQ(Open("x.bin", Bytes(10, 0x90), Answer("0")), 1);
  EXPECT_EQ(app->lineArrayTotal, 1000000u);
  EXPECT_EQ(app->maxLines, 125000u);
}

TEST_F(OpenFile, AllocationFailuresHaveTheirMessagesAndLeaveNothingBehind) {
  // Allocations of an open, in order: jump marks, string text, string
  // offsets, code buffer, export names, addresses, ordinals, the code buffer
  // again, the probe, the three line arrays.
  struct Case {
    int failCall;       // fail the n-th allocation (from 1), or
    size_t failSize;    // fail allocations of this size, or
    int failLargeFrom;  // fail every allocation of 64 KB or more from this call on
    const char* message;
  } const cases[] = {
      {1, 0, 0, "Notice: Could Not Allocate Memory"},
      {2, 0, 0, "Notice: Could Not Allocate Memory"},
      {3, 0, 0, "Notice: Could Not Allocate Memory"},
      {4, 0, 0, "Notice: Could Not Allocate Memory"},
      {5, 0, 0, "Notice: Could Not Allocate Memory"},
      {6, 0, 0, "Notice: Could Not Allocate Memory"},
      {7, 0, 0, "Notice: Could Not Allocate Memory"},
      {8, 0, 0, "Error: Cannot Allocate File Buffer Memory"},
      {0, 500000, 0, "Notice: Could Not Allocate Line Index Memory"},
      {0, 125000, 0, "Notice: Could Not Allocate Line Size Memory"},
      {0, 250000, 0, "Notice: Could Not Allocate Line Color Memory"},
      // The probe finds no room at all: the open fails rather than make an
      // empty listing.
      {0, 0, 9, "Notice: Could Not Allocate Line Index Memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + std::to_string(c.failCall));
    int calls = 0;
    app = std::make_unique<kesdrunState>(host);
    host.allowAllocation = [&](size_t size) {
      ++calls;
      return calls != c.failCall && size != c.failSize && !(c.failLargeFrom && calls >= c.failLargeFrom && size >= 65536);
    };
    host.messages.clear();
    EXPECT_EQ(OpenAgain("x.bin", Bytes(40, 0x90), Answer("0")), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    // The same state opens the next file normally.
    host.allowAllocation = nullptr;
    EXPECT_EQ(OpenAgain("y.bin", Bytes(40, 0x90), Answer("0")), 1);
    // The state's destructor frees what the opens left (no double free).
    app.reset();
  }
}

// A host whose work file cannot be created (read-only media).
class ReadOnlyMediaHost : public MemoryHost {
 public:
  std::unique_ptr<HostFile> OpenFile(const char* path, FileMode mode) override {
    if (mode == FileMode::CreateWorkFile) return nullptr;
    return MemoryHost::OpenFile(path, mode);
  }
};

TEST(OpenFileOnReadOnlyMedia, FailsAndReleasesTheCodeBuffer) {
  ReadOnlyMediaHost host;
  host.AddFile("D:\\prog.bin", Bytes(40, 0x90));
  auto app = std::make_unique<kesdrunState>(host);
  app->inputFile = OpenInputFile(*app, "D:\\prog.bin");
  SetExaminedFileNames(*app, "D:\\prog.bin");
  OpenRequest request;
  request.askRawStart = [](char*, int32_t*) { return true; };
  EXPECT_EQ(OpenAndAnalyseFile(*app, request), 0);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "Tarvost Message");
  EXPECT_EQ(host.messages[0].text,
            "Load File Failed!\n\nCannot open files from Read Only Media such as CDROM or Write Protected Network Drives");
  EXPECT_EQ(host.beeps, 2);  // the raw-file dialog's and this one
  EXPECT_EQ(app->codeBuffer, nullptr);
  EXPECT_EQ(app->codeBufferSize, 0u);
  app.reset();  // nothing is freed twice
}

// A file of nearly 4 GB of zeros that takes no memory.
class HugeFile : public HostFile {
 public:
  static constexpr uint64_t kSize = 0xFFFFFFF0u;
  bool Read(void* buffer, uint32_t len, uint32_t* got) override {
    uint64_t left = position_ < kSize ? kSize - position_ : 0;
    *got = len < left ? len : static_cast<uint32_t>(left);
    std::memset(buffer, 0, *got);
    position_ += *got;
    return true;
  }
  bool Write(const void*, uint32_t) override { return false; }
  bool Seek(uint64_t position) override {
    position_ = position;
    return true;
  }
  uint64_t Position() override { return position_; }
  uint64_t Size() override { return kSize; }
  bool Truncate() override { return false; }

 private:
  uint64_t position_ = 0;
};

TEST(OpenFileOfNearly4Gb, FailsWithTheFileBufferMessage) {
  // Its code and the zeros after it need more than a 32-bit size: the
  // buffer is refused rather than asked for at a size that wraps.
  MemoryHost host;
  std::vector<size_t> sizes;
  host.allowAllocation = [&](size_t size) {
    sizes.push_back(size);
    return size < 0x10000000u;
  };
  auto app = std::make_unique<kesdrunState>(host);
  app->inputFile = std::make_unique<HugeFile>();
  SetExaminedFileNames(*app, "D:\\huge.bin");
  OpenRequest request;
  request.askRawStart = [](char* text, int32_t*) {
    std::snprintf(text, kOffsetTextSize, "0");
    return true;
  };
  EXPECT_EQ(OpenAndAnalyseFile(*app, request), 0);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption + ": " + host.messages[0].text, "Error: Cannot Allocate File Buffer Memory");
  for (size_t size : sizes) EXPECT_LE(size, size_t(UINT32_MAX));
  EXPECT_EQ(app->codeBuffer, nullptr);
  EXPECT_EQ(app->codeBufferSize, 0u);
}

TEST_F(OpenFile, BuffersHaveTheirSizesAndTheCodeIsFollowedByZeros) {
  std::vector<size_t> sizes;
  app = std::make_unique<kesdrunState>(host);
  host.allowAllocation = [&](size_t size) {
    sizes.push_back(size);
    return true;
  };
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x9000, 0xCC));
  // An export table of more than one 512-byte block.
  ExportDef e;
  e.dllName = "x.dll";
  for (uint16_t k = 0; k < 64; ++k) {
    e.functions.push_back(0x1000 + k);
    e.names.push_back({"Function" + std::to_string(k), k});
  }
  pe.AddExports(e);
  ASSERT_EQ(OpenAgain("x.dll", pe.Build()), 1);
  ASSERT_GE(sizes.size(), 8u);
  EXPECT_EQ(std::vector<size_t>(sizes.begin(), sizes.begin() + 8),
            (std::vector<size_t>{65536, 1000000, 100000, 65535, 280000, 14000, 7000, 0x9600 + 64}));
  EXPECT_EQ(app->exportCount, 64u);
  EXPECT_GT(app->exportAreaSize, 0x400u);
  EXPECT_EQ(app->codeReadLength, 0x9600u);
  EXPECT_EQ(app->codeBufferSize, 0x9600u + 64);
  // The export table was read through the code buffer; none of it stays.
  for (uint32_t i = 0; i < app->codeBufferSize; ++i) ASSERT_EQ(app->codeBuffer[i], 0) << i;
  // The jump marks are released once the pass is over.
  EXPECT_EQ(app->jumpMarkMemory, nullptr);
}

TEST_F(OpenFile, AFileBlockSeesTheBytesReadOnly) {
  // The file was cut short after the open took its size: the host reads 6
  // of the 50 bytes asked for at offset 4.
  app = std::make_unique<kesdrunState>(host);
  host.AddFile("C:\\work\\cut.bin", Bytes(10, 0xAB));
  app->inputFile = host.OpenFile("C:\\work\\cut.bin", FileMode::ReadOnly);
  app->inputFileSize = 100;
  FileBlock block(*app, 4, 50);
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(block.view.size, 6u);
  EXPECT_EQ(block.view.fileBase, 4u);
}

int passCalls32 = 0, passCalls16 = 0;
int Pass32(kesdrunState& app) {
  ++passCalls32;
  EXPECT_EQ(app.engineMode, 1);
  // No jump marks while the 32-bit pass runs.
  EXPECT_EQ(app.jumpMarkMemory, nullptr);
  app.instructionAddress = 0x401234;
  return 0;  // as if the user cancelled
}
int Pass16(kesdrunState& app) {
  ++passCalls16;
  EXPECT_EQ(app.engineMode, 0);
  app.instructionAddress = 0x28;
  return 1;
}

// The record arrays (imports, menus, dialogs) hold zeros only.
bool RecordsAreClear(const kesdrunState& app) {
  const char* tables = reinterpret_cast<const char*>(static_cast<const FileTableData*>(&app));
  const auto clear = [tables](size_t from, size_t size) {
    return std::all_of(tables + from, tables + from + size, [](char c) { return c == 0; });
  };
  return clear(offsetof(FileTableData, importModules), sizeof app.importModules) &&
         clear(offsetof(FileTableData, menus), sizeof app.menus) &&
         clear(offsetof(FileTableData, dialogs), sizeof app.dialogs);
}

TEST_F(OpenFile, NothingOfTheTablesOfOneFileReachesTheNext) {
  PeBuilder rich;
  rich.AddCode(".text", Bytes(0x40, 0x90));
  rich.AddImports({{"KERNEL32.dll", {{"ExitProcess"}, {"GetVersion"}}}, {"USER32.dll", {{"MessageBoxA"}}}});
  DialogDef dialog;
  dialog.caption = "About";
  dialog.controls = {{0x50010000, 0, 1, 0x80, "", "OK"}};
  rich.AddResources({{4, 7, "", MenuTemplate({{0x10, 0, "&File"}, {0x80, 10, "E&xit"}})},
                     {5, 9, "", DialogTemplate(dialog)}});
  const Bytes richFile = rich.Build();
  PeBuilder plain;
  plain.AddCode(".text", Bytes(0x40, 0x90));
  const Bytes plainFile = plain.Build();

  // The state is made with new, as tarvost's is: the first open leaves the
  // untouched record arrays as they are, every later one clears them.
  ASSERT_EQ(Open("plain.exe", plainFile), 1);
  EXPECT_TRUE(RecordsAreClear(*app));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(OpenAgain("rich.exe", richFile), 1);
    ASSERT_EQ(app->importModuleCount, 2u);
    ASSERT_EQ(app->menuCount, 1u);
    ASSERT_EQ(app->dialogCount, 1u);
    ASSERT_EQ(OpenAgain("plain.exe", plainFile), 1);
    EXPECT_EQ(app->importModuleCount + app->menuCount + app->dialogCount, 0u);
    EXPECT_TRUE(RecordsAreClear(*app));
  }
}

TEST_F(OpenFile, ThePassChosenByFormatEndsTheOpen) {
  passCalls32 = passCalls16 = 0;
  app = std::make_unique<kesdrunState>(host);
  app->listingPass32 = Pass32;
  app->listingPass16 = Pass16;
  EXPECT_EQ(OpenAgain("a.bin", Bytes(40, 0x90), Answer("0", 0)), 0);
  EXPECT_EQ(passCalls32, 1);
  EXPECT_EQ(app->codeEndAddress, 0x401234u);
  EXPECT_EQ(app->jumpMarkMemory, nullptr);
  EXPECT_EQ(OpenAgain("b.bin", Bytes(40, 0x90), Answer("0", 1)), 1);
  EXPECT_EQ(passCalls16, 1);
  EXPECT_EQ(app->codeEndAddress, 0x28u);
  EXPECT_EQ(app->rawBinary16, 1);
  EXPECT_EQ(app->rawBinary16Choice, 1);
  // The next raw file's dialog starts from the last choice.
  shownBoxes.clear();
  OpenAgain("c.bin", Bytes(40, 0x90), Answer("0", 0));
  EXPECT_EQ(shownBoxes, std::vector<int>{1});
}

TEST_F(OpenFile, ReopenModeReadsTheTablesAndWritesNothing) {
  // The listing text of an earlier save becomes the work file.
  host.AddFile("C:\\work\\prog.alf", {'x', '\r', '\n'});
  app = std::make_unique<kesdrunState>(host);
  app->projectFlag = 1;
  app->codeStartLine = 77;
  app->listingTextFile = host.OpenFile("C:\\work\\prog.alf", FileMode::ReadOnly);
  app->listingPass32 = Pass32;
  passCalls32 = 0;
  PeBuilder pe;
  pe.AddCode(".text", Bytes(16, 0x90));
  pe.AddImports({{"USER32.dll", {{"MessageBoxA", 1}}}});
  host.AddFile("C:\\work\\prog.exe", pe.Build());
  app->inputFile = OpenInputFile(*app, "C:\\work\\prog.exe");
  SetExaminedFileNames(*app, "C:\\work\\prog.exe");
  OpenRequest request;
  request.reopen = 1;
  EXPECT_EQ(OpenAndAnalyseFile(*app, request), 1);
  EXPECT_EQ(app->lineCount, 0u);
  // Nothing of the listing before: the project brings its own landmarks.
  EXPECT_EQ(app->codeStartLine, 0u);
  EXPECT_EQ(app->importModuleCount, 1u);
  EXPECT_EQ(app->listingTextFile, nullptr);
  ASSERT_NE(app->workFile, nullptr);
  EXPECT_EQ(host.File("C:\\work\\prog.alf")->bytes.size(), 3u);
  EXPECT_EQ(passCalls32, 0);
  // A raw file reopens from offset 0 without asking.
  host.AddFile("C:\\work\\prog.alf", {});
  app->listingTextFile = host.OpenFile("C:\\work\\prog.alf", FileMode::ReadOnly);
  host.AddFile("C:\\work\\raw.bin", Bytes(40, 0x90));
  app->inputFile = OpenInputFile(*app, "C:\\work\\raw.bin");
  EXPECT_EQ(OpenAndAnalyseFile(*app, request), 1);
  EXPECT_EQ(app->codeLength, 40u);
  EXPECT_EQ(app->dosStyleFile, 0);
}

TEST_F(OpenFile, TheNextOpenReplacesTheWorkFile) {
  ASSERT_EQ(Open("a.bin", Bytes(40, 0x90), Answer("0")), 1);
  std::string first = Listing();
  ASSERT_EQ(OpenAgain("b.bin", Bytes(80, 0x90), Answer("0")), 1);
  std::string second = Listing();
  EXPECT_NE(second.find("Disassembly of File: b.bin"), std::string::npos);
  EXPECT_EQ(second.find("a.bin"), std::string::npos);
  EXPECT_EQ(host.File("C:\\work\\winsys")->createdAs, FileMode::CreateWorkFile);
}

}  // namespace
