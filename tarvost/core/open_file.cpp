#include "open_file.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "byte_view.h"
#include "header_report.h"
#include "image_io.h"
#include "le_reader.h"
#include "listing_store.h"
#include "ne_reader.h"
#include "pe_reader.h"
#include "text_copy.h"

namespace {

constexpr uint16_t kSignatureMz = 0x5A4D;
constexpr uint16_t kSignaturePe = 0x4550;
constexpr uint16_t kSignatureNe = 0x454E;
constexpr uint16_t kSignatureLe = 0x454C;
constexpr uint32_t kNewHeaderField = 0x3C;
// Step 9 reads this block again: PE files at the header position + 248
// (the section table), NE files at file offset 248.
constexpr uint32_t kSectionTableOffset = 248;
constexpr uint32_t kSectionRecheck = 512;

// Raw 16-bit code: pseudo-segments of 64 KB, in units of 512 bytes.
constexpr uint16_t kRawAlignShift = 9;
constexpr uint32_t kRawSegmentBytes = 65536;

// Capacity probe. The first budget gives every byte of code room for its
// line (8 bytes of arrays per line), and room for the lines beside the
// code: the header report, which stays below 100,000 lines even with every
// table full, and the end of the listing. Listings of real code take about
// half a line per byte.
constexpr uint64_t kLineArrayBytesPerLine = 8;
constexpr uint64_t kLinesBesideCode = 100000;
constexpr uint64_t kProbeStart = 1000000;
constexpr uint64_t kProbeFloor = 600000;
// Below this the listing could not even hold a header report; the open
// fails instead.
constexpr uint64_t kProbeMinimum = 65536;
constexpr uint64_t kProbeMaximum = 0x40000000;  // 128 M lines
constexpr int kProbeSteps = 64;

enum class Format { Unknown, Raw, Pe, Ne, Le };

// How far an open got: the format it recognised, and whether it handed the
// file to a listing pass.
struct OpenProgress {
  Format format = Format::Unknown;
  bool passStarted = false;
};

// The status text of an open that failed before its pass: the file could
// not be opened as what it was taken for.
void ShowFailedOpen(kesdrunState& app, Format format) {
  static const char* const kTakenFor[] = {"", " as a Binary File", " as a PE File", " as an NE File",
                                          " as an LE File"};
  char text[kPathMax + 96];
  std::snprintf(text, sizeof text, "Could Not Open %s%s - Select a File for Disassembly", app.displayFileName,
                kTakenFor[static_cast<int>(format)]);
  app.host->SetStatusText(text);
}

template <typename T>
bool Reallocate(kesdrunState& app, T*& block, size_t bytes) {
  FreeHostBuffer(app, block);
  block = static_cast<T*>(app.host->Allocate(bytes));
  return block != nullptr;
}

// Shows the message of a reader that failed, if it has one; true when the
// reader read.
bool Accepted(kesdrunState& app, const ReadResult& result) {
  if (!result.ok && result.beep) app.host->Beep();
  if (!result.ok && result.text) app.host->ShowMessage(result.text, result.caption, kMbOk);
  return result.ok;
}

void Status(kesdrunState& app, const char* format, const char* arg) {
  char text[kPathMax + 64];
  std::snprintf(text, sizeof text, format, arg);
  app.host->SetStatusText(text);
}

bool AllocateBuffers(kesdrunState& app) {
  if (!Reallocate(app, app.jumpMarkMemory, kJumpMarkMemorySize)) return false;
  FreeHostBuffer(app, app.headerBuffer);
  if (!Reallocate(app, app.stringRefText, kStringRefTextBytes)) return false;
  if (!Reallocate(app, app.stringRefOffsets, kStringRefOffsetBytes)) return false;
  app.codeBufferSize = 0;
  if (!Reallocate(app, app.codeBuffer, kCodeBufferMinimum)) return false;
  app.codeBufferSize = kCodeBufferMinimum;
  if (!Reallocate(app, app.exportNames, size_t(kMaxExports) * kNameField)) return false;
  if (!Reallocate(app, app.exportAddresses, size_t(kMaxExports) * 4)) return false;
  if (!Reallocate(app, app.exportOrdinals, size_t(kMaxExports) * 2)) return false;
  return true;
}

// The bytes of a raw binary that are taken: a .COM file taken as 16-bit
// code is cut to its limit.
uint32_t TakenRawSize(const kesdrunState& app, uint32_t fileSize) {
  return app.dosStyleFile && app.rawBinary16 && fileSize > kComFileLimit ? kComFileLimit : fileSize;
}

// The start is checked against the size actually taken, so that a .COM
// file cut to its limit cannot start beyond its end.
bool StartWithinFile(kesdrunState& app, uint32_t start, uint32_t fileSize) {
  const uint32_t size = TakenRawSize(app, fileSize);
  if (start < size) return true;
  char message[128];
  std::snprintf(message, sizeof message, "File Offset %X Is Greater or Equal to File Size %X", start, size);
  app.host->ShowMessage(message, "Error", kMbOk);
  return false;
}

// Asks for the start of a raw binary until it is a valid offset within the
// file. False when the user cancelled.
bool AskRawStart(kesdrunState& app, const OpenRequest& request, uint32_t fileSize, uint32_t* start) {
  app.host->Beep();
  char offsetText[kOffsetTextSize] = "00000000";
  if (HasComExtension(app.inputFileName)) {
    app.dosStyleFile = 1;
    app.rawBinary16Choice = 1;
  }
  for (;;) {
    if (!request.askRawStart) return false;
    int32_t use16 = app.rawBinary16Choice;
    if (!request.askRawStart(offsetText, &use16)) return false;
    offsetText[kOffsetTextSize - 1] = '\0';
    *start = ParseHex(app, offsetText);
    app.rawBinary16Choice = app.rawBinary16 = use16 ? 1 : 0;
    char message[128];
    if (app.hexParseError) {
      std::snprintf(message, sizeof message, "File Offset Entry %s Is An Invalid Hex Number", offsetText);
      app.host->ShowMessage(message, "Error", kMbOk);
      continue;
    }
    if (!StartWithinFile(app, *start, fileSize)) continue;
    return true;
  }
}

// A reopened project's raw binary is taken as it was saved, without a
// dialog.
bool TakeProjectRawStart(kesdrunState& app, const OpenRequest& request, uint32_t fileSize, uint32_t* start) {
  app.dosStyleFile = HasComExtension(app.inputFileName) ? 1 : 0;
  app.rawBinary16 = request.reopenRaw16 ? 1 : 0;
  *start = request.reopenRawStart;
  return StartWithinFile(app, *start, fileSize);
}

// The one pseudo-section of LE and raw files.
void SetFlatImage(kesdrunState& app, uint32_t start, uint32_t length, const char* name) {
  app.flatImage = 1;
  app.baseOfData = app.baseOfCode = app.imageBase = app.sizeOfImage = 0;
  app.exportDirRva = app.exportDirSize = app.importDirRva = app.importDirSize = 0;
  app.entryPointRva = app.sizeOfInitializedData = app.entryPointAddress = 0;
  app.segmentCount = 1;
  SectionRecord& s = app.sectionTable[0];
  s = SectionRecord{};
  s.rawSize = length;
  s.rawOffset = start;
  app.codeLength = app.codeReadLength = length;
  app.codeFileOffset = start;
  app.codeRva = app.dosStyleFile ? 256 : 0;
  app.entryFileOffset = 0;
  app.codeExtraLength = 0;
  app.secondCodeObjectBase = 0;
  app.hasSecondCodeObject = 0;
  app.secondCodeObjectName[0] = '\0';
  std::snprintf(app.firstCodeObjectName, sizeof app.firstCodeObjectName, "%s", name);
}

// Replaces the work file: the previous one is closed and deleted, then a
// new one is created (or, in reopen mode, the project's listing text
// takes its place). False when there is no work file.
bool ReplaceWorkFile(kesdrunState& app, bool reopen) {
  CloseListingWorkFile(app);  // deletes "winsys" unless a project is loaded
  if (app.projectFlag && !app.isLeFile && app.workFilePath[0]) app.host->DeleteFile(app.workFilePath);
  if (reopen) {
    app.workFile = std::move(app.listingTextFile);
  } else {
    CreateListingWorkFile(app);
  }
  app.lineCount = 0;
  app.lastStatusLine = 0;
  return app.workFile != nullptr;
}

}  // namespace

// A ".com" anywhere else in the path (a folder named www.example.com, a
// file named fw.combined.bin) says nothing.
bool HasComExtension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (!dot || std::strlen(dot) != 4) return false;
  for (int k = 1; k < 4; ++k) {
    if (std::tolower(static_cast<unsigned char>(dot[k])) != ".com"[k]) return false;
  }
  return true;
}

std::unique_ptr<HostFile> OpenInputFile(kesdrunState& app, const char* path) {
  if (!path || !path[0]) return nullptr;
  CopyText(app.inputFileName, sizeof app.inputFileName, path);
  return app.host->OpenFile(path, FileMode::ReadOnly);
}

const char* FileTitle(const char* path) {
  const char* title = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') title = p + 1;
  }
  return title;
}

void SetExaminedFileNames(kesdrunState& app, const char* path) {
  CopyText(app.displayFileName, sizeof app.displayFileName, FileTitle(path));
  // The last extension: the one a project's file names replace.
  const char* dot = std::strrchr(app.displayFileName, '.');
  CopyText(app.fileExtension, sizeof app.fileExtension, dot ? dot + 1 : "");
}

uint32_t HexTextToNumber(const char* text, bool* bad) {
  uint32_t value = 0;
  for (size_t i = 0; i < 8 && text[i]; ++i) {
    char c = text[i];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (bad) {
      *bad = true;
    }
    value = (value << 4) | digit;
  }
  return value;
}

uint32_t ParseHex(kesdrunState& app, const char* text) {
  bool bad = false;
  uint32_t value = HexTextToNumber(text, &bad);
  app.hexParseError = bad ? 1 : 0;
  return value;
}

uint32_t RawSegmentCount(uint32_t codeBytes) {
  uint32_t count = codeBytes / kRawSegmentBytes;
  if (count > kMaxSegments) count = kMaxSegments;
  if (codeBytes % kRawSegmentBytes != 0 && count < static_cast<uint32_t>(kMaxSegments)) ++count;
  return count;
}

void MakeRawSegments(kesdrunState& app) {
  const uint32_t count = RawSegmentCount(app.codeReadLength);
  app.neAlignShift = kRawAlignShift;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t left = app.codeReadLength - i * kRawSegmentBytes;
    const uint16_t length = left >= kRawSegmentBytes ? 0 : static_cast<uint16_t>(left);
    app.neSegmentTable[i] = NeSegmentEntry{static_cast<uint16_t>(i * (kRawSegmentBytes >> kRawAlignShift)), length, 0, 0};
  }
  app.neSegmentCount = static_cast<uint16_t>(count);
  app.segmentCount = app.lastCodeSegment = count;
}

uint32_t ProbeLineCapacity(kesdrunState& app, uint64_t codeBytes) {
  uint64_t total = kLineArrayBytesPerLine * (codeBytes + kLinesBesideCode);
  if (total < kProbeStart) total = kProbeStart;
  if (total > kProbeMaximum) total = kProbeMaximum;
  uint64_t lastGood = 0;
  for (int i = 0; i < kProbeSteps && total >= kProbeMinimum; ++i) {
    uint64_t step = total / 2 > kProbeFloor ? total / 2 : kProbeFloor;
    char text[64];
    std::snprintf(text, sizeof text, "Allocating Memory (%lu Bytes)", static_cast<unsigned long>(total));
    app.host->SetStatusText(text);
    void* test = app.host->Allocate(static_cast<size_t>(total));
    if (test) {
      app.host->Free(test);
      lastGood = total;
      if (i == 0 || step == kProbeFloor) return static_cast<uint32_t>(total);
      total += step;
      if (total > kProbeMaximum) total = kProbeMaximum;
    } else {
      total = total > step ? total - step : 0;
    }
  }
  // Memory stays short: the largest total that could be allocated, if any.
  return static_cast<uint32_t>(lastGood);
}

namespace {

// Nothing the previous listing found stands for this one: neither its
// landmarks nor what a pass of the other kind set and this file's pass will
// not set again (a project saves all of them).
void ForgetPreviousListing(kesdrunState& app) {
  static_cast<ListingLandmarks&>(app) = ListingLandmarks{};
  app.gotoAddress = app.neGotoSegment = app.neGotoOffset = 0;
  app.secondObjectDelta = 0;
  app.codeEndIndex = 0;
  app.codeGapStart = app.codeGapEnd = 0;
  app.stringRefCount = app.stringRefBytes = 0;
}

int AnalyseFile(kesdrunState& app, const OpenRequest& request, OpenProgress* progress) {
  Host& host = *app.host;
  const bool reopen = request.reopen != 0;

  // 1. Reset.
  app.passNumber = 1;
  std::memset(app.barLineText, 0, sizeof app.barLineText);
  std::memset(app.topLineText, 0, sizeof app.topLineText);
  app.isLeFile = app.isNeFile = app.isPeFile = 0;
  app.dosStyleFile = app.rawBinary16 = app.flatImage = 0;
  app.searchLine = 0;
  ForgetPreviousListing(app);
  host.SetStatusText("Allocating Memory");
  app.ClearFileTables();
  if (!app.inputFile) return 0;
  app.inputFileSize = app.inputFile->Size();

  // 2. Buffers.
  if (!AllocateBuffers(app)) {
    host.ShowMessage("Could Not Allocate Memory", "Notice", kMbOk);
    return 0;
  }

  // 3. The start of the file.
  if (ReadInputFilled(app, 0, app.codeBuffer, kHeaderReadBytes) == 0) return 0;

  // 4. Detection.
  Format format = Format::Raw;
  if (GetU16(app.codeBuffer) == kSignatureMz && app.inputFileSize >= 2) {
    app.newHeaderOffset = GetU32(app.codeBuffer + kNewHeaderField);
    uint32_t got = ReadInputFilled(app, app.newHeaderOffset & 0xFFFF, app.codeBuffer, kHeaderReadBytes);
    if (got == 0) {
      host.ShowMessage("File Cannot Be Read", "Tarvost Message", kMbOk);
      return 0;
    }
    switch (GetU16(app.codeBuffer)) {
      case kSignaturePe: format = Format::Pe; break;
      case kSignatureLe: format = Format::Le; break;
      case kSignatureNe: format = Format::Ne; break;
      default: break;
    }
  }
  progress->format = format;

  const uint32_t fileSize =
      app.inputFileSize > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(app.inputFileSize);
  uint32_t start = 0;
  if (format == Format::Pe) {
    if (!ReadPeHeader(app)) return 0;
  } else if (format == Format::Ne) {
    // 4 and 5 for NE files: header and tables, sizing.
    if (!Accepted(app, ReadNeHeader(app))) return 0;
    SizeNeFile(app);
  } else if (format == Format::Le) {
    // 4, 5 and 6 for LE files: header, sizing, flat image.
    if (!Accepted(app, ReadLeHeader(app))) return 0;
    uint32_t total;
    SizeLeFile(app, &start, &total);
    SetFlatImage(app, start, total, "Linear Executable");
  } else {
    // 5 and 6 for raw binaries.
    if (reopen) {
      if (!TakeProjectRawStart(app, request, fileSize, &start)) return 0;
    } else if (!AskRawStart(app, request, fileSize, &start)) {
      return 0;
    }
    SetFlatImage(app, start, TakenRawSize(app, fileSize) - start, "BinaryCode");
  }

  // 7. The code buffer, with zeros after the code.
  uint64_t codeBytes = app.codeReadLength >= 32768 ? uint64_t(app.codeReadLength) + kCodeBufferSlack
                                                   : kCodeBufferMinimum;
  app.codeBufferSize = 0;
  // Code of nearly 4 GB cannot have its zeros after it in a buffer whose
  // size is a 32-bit count (nor be allocated on a 32-bit system at all).
  const bool sizeFits = codeBytes <= UINT32_MAX && codeBytes <= SIZE_MAX;
  if (!sizeFits) FreeHostBuffer(app, app.codeBuffer);
  if (!sizeFits || !Reallocate(app, app.codeBuffer, static_cast<size_t>(codeBytes))) {
    host.ShowMessage("Cannot Allocate File Buffer Memory", "Error", kMbOk);
    return 0;
  }
  app.codeBufferSize = static_cast<uint32_t>(codeBytes);

  // 8. Line arrays: a reopened project's are sized for its listing.
  FreeLineArrays(app);
  uint32_t total = 0;
  if (reopen && request.reopenLines) {
    if (request.reopenLines <= UINT32_MAX / 8) total = request.reopenLines * 8;
  } else {
    total = ProbeLineCapacity(app, uint64_t(app.codeLength) + app.codeExtraLength);
  }
  int failed = 0;
  if (total == 0 || !AllocateLineArrays(app, total, &failed)) {
    static const char* const kLineMessages[] = {"Could Not Allocate Line Index Memory",
                                                "Could Not Allocate Line Size Memory",
                                                "Could Not Allocate Line Color Memory"};
    host.ShowMessage(kLineMessages[total == 0 ? 0 : failed], "Notice", kMbOk);
    return 0;
  }

  // 9. The section table once more (PE files: an NE file's tables were
  // read by its reader, and a small NE file may end before 248).
  Status(app, "Loading File %s", app.displayFileName);
  if (app.isPeFile) {
    const uint64_t at = uint64_t(app.newHeaderOffset & 0xFFFF) + kSectionTableOffset;
    if (ReadInputAt(app, at, app.codeBuffer, kSectionRecheck) == 0) {
      host.ShowMessage("Can't Read Input File", "Tarvost Message", kMbOk);
      return 0;
    }
  }

  // 10. Data object; 11. resources; 12. flat data start.
  if (app.isNeFile) {
    SelectNeDataObject(app);
    ReadNeResources(app);
  } else {
    SelectDataObject(app);
  }
  if (app.isPeFile) ReadPeResources(app);
  if (app.flatImage) app.dataRva = app.dosStyleFile ? 256 : start;

  // 13. Imports and exports.
  if (app.isPeFile) {
    ReadPeImports(app);
    if (!Accepted(app, ReadPeExports(app))) return 0;
  }
  if (app.isNeFile) ReadNeNames(app);
  // Whatever the readers left in the code buffer must not pass for code.
  // Since step 7 gave it fresh (zeroed) memory they have used its start
  // only: the section table once more and the export area. The rest is
  // left untouched, so that the pages of a large file's buffer are taken
  // only where the pass reads code into them.
  const uint32_t readersUsed = app.exportAreaSize > kSectionRecheck ? app.exportAreaSize : kSectionRecheck;
  std::memset(app.codeBuffer, 0, readersUsed < app.codeBufferSize ? readersUsed : app.codeBufferSize);

  // 14. Work file.
  if (!ReplaceWorkFile(app, reopen)) {
    host.Beep();
    host.ShowMessage(
        "Load File Failed!\n\nCannot open files from Read Only Media such as CDROM or Write Protected Network "
        "Drives",
        "Tarvost Message", kMbOk);
    FreeHostBuffer(app, app.codeBuffer);
    app.codeBufferSize = 0;
    return 0;
  }

  // 15. Header report.
  if (app.isLeFile) {
    WriteLeReport(app);
  } else {
    WriteHeaderReport(app);
  }

  // 16.
  if (reopen) return 1;

  // 17. The pass: 16-bit for NE files and raw 16-bit code, else 32-bit.
  if (app.isNeFile) app.rawBinary16 = 0;
  const bool pass16 = app.isNeFile || app.rawBinary16;
  app.engineMode = pass16 ? 0 : 1;
  // The jump marks belong to the 16-bit pass alone: the 32-bit pass runs
  // without them, so its handlers mark nothing (66h call, jmp and far forms).
  if (!pass16) FreeHostBuffer(app, app.jumpMarkMemory);
  ListingPassFn pass = pass16 ? app.listingPass16 : app.listingPass32;
  progress->passStarted = true;
  int result = pass ? pass(app) : 1;

  // 18.
  FreeHostBuffer(app, app.jumpMarkMemory);
  app.codeEndAddress = app.instructionAddress;
  return result;
}

}  // namespace

int OpenAndAnalyseFile(kesdrunState& app, const OpenRequest& request) {
  OpenProgress progress;
  const int result = AnalyseFile(app, request, &progress);
  // A pass that returned 0 (cancelled, or short of memory at its start)
  // has said so itself.
  if (!result && !progress.passStarted) ShowFailedOpen(app, progress.format);
  return result;
}
