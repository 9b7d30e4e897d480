// kesdrunState: everything tarvost knows, apart from its windows. The one
// application object (kesdrunApp, Windows side) derives from it; the loader,
// the listing store, the decoder and both passes take it as their context,
// so they build and test without a window system.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder_state.h"
#include "file_tables.h"
#include "host.h"
#include "pass16_state.h"
#include "view_state.h"

// Path buffers are sized for the platform's longest path.
constexpr size_t kPathMax = 260;

// Capacities of the listing's navigation state.
constexpr int kJumpStackSize = 500;
constexpr int kCallStackSize = 400;
constexpr int kMaxSegments = 300;

// Selection marker meaning "no lines selected".
constexpr uint32_t kNoSelection = 0x80000000u;

// The settings file, named without a folder: it lives in the Windows folder.
constexpr const char* kSettingsFile = "kolbrin.ini";

// Font settings as stored in the settings file (the fields of a LOGFONT).
struct FontSettings {
  int32_t height = -11;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 3;
  uint8_t clipPrecision = 2;
  uint8_t quality = 1;
  uint8_t pitchAndFamily = 49;
  char faceName[32] = "Courier New";
};

// Work-file write buffer: lines are appended here and reach the file in
// blocks of kWorkWriteBlock bytes at offsets that are multiples of it (the
// system writes such blocks much faster than ones that start or end inside
// one); the buffer has room for the lines that run past a block. Every
// reader flushes it first.
constexpr uint32_t kWorkWriteBlock = 256 * 1024;
constexpr uint32_t kWorkWriteBufferSize = kWorkWriteBlock + 1024;

// Where a listing's parts stand: found by its header report and its pass,
// stored in its project. Each open starts without them, so that nothing
// one file's pass found (or a pass of the other kind left) stands for the
// next file's listing.
struct ListingLandmarks {
  uint32_t codeStartLine = 0;
  // The line of the program's entry point, when entryLineFound is set.
  uint32_t entryLine = 0;
  int32_t entryLineFound = 0;
  uint32_t codeStartAddress = 0;
  uint32_t codeEndAddress = 0;
  // The first and the end line of each segment of a 16-bit listing.
  uint32_t neSegmentStartLine[kMaxSegments] = {};
  uint32_t neSegmentEndLine[kMaxSegments] = {};
  uint32_t lastCodeSegment = 0;
};

struct kesdrunState : DecoderState, FileTables, ViewState, Pass16State, ListingLandmarks {
  explicit kesdrunState(Host& host);
  virtual ~kesdrunState();
  kesdrunState(const kesdrunState&) = delete;
  kesdrunState& operator=(const kesdrunState&) = delete;

  // Steps of shutdown that must come before the window side tears down:
  // store the highlight-bar row, close and delete the work file (unless it
  // is a project's listing text), close the examined and project files.
  // Runs once; the destructor calls it when the owner did not.
  void SaveSettingsAndCloseFiles();

  Host* host;

  // --- Settings
  uint32_t fileFilterIndex = 1;
  uint32_t barRowSetting = 0;
  FontSettings defaultLogFont;
  uint32_t fontDialogFlags = 195;
  char fontStyleName[32] = "Regular";
  uint16_t fontType = 8192;
  char helpFilePath[kPathMax + 16] = {};
  uint32_t findFlags = 0;

  // --- Options
  int32_t demangleNames = 1;
  int32_t annotateReferences = 1;

  // --- Examined file
  std::unique_ptr<HostFile> inputFile;
  char inputFileName[kPathMax] = {};
  char displayFileName[kPathMax] = {};
  char fileExtension[kPathMax] = {};
  char workDirectory[kPathMax] = {};

  // --- Format flags and raw-file choice
  int32_t isPeFile = 0;
  int32_t isNeFile = 0;
  int32_t isLeFile = 0;
  int32_t flatImage = 0;
  int32_t dosStyleFile = 0;
  int32_t rawBinary16 = 0;
  int32_t rawBinary16Choice = 0;

  // --- Code and data ranges
  uint32_t imageBase = 0, codeRva = 0, codeLength = 0, codeFileOffset = 0;
  uint32_t codeReadLength = 0, codeExtraLength = 0, codeEndIndex = 0;
  uint32_t secondCodeObjectBase = 0, hasSecondCodeObject = 0;
  char secondCodeObjectName[16] = {};
  uint32_t entryPointRva = 0, entryPointAddress = 0, entryFileOffset = 0;
  uint32_t dataSize = 0, dataFileOffset = 0, dataRva = 0;
  uint32_t baseOfCode = 0, baseOfData = 0, sizeOfImage = 0, sizeOfInitializedData = 0;
  uint32_t exportDirRva = 0, exportDirSize = 0, importDirRva = 0, importDirSize = 0;
  // Added by the pass to every address past the first code object.
  uint32_t secondObjectDelta = 0;

  // --- Buffers (owned; allocated through the host, zero-filled)
  uint8_t* codeBuffer = nullptr;
  uint32_t codeBufferSize = 0;
  uint8_t* headerBuffer = nullptr;
  uint8_t* scratchBuffer = nullptr;
  uint8_t* jumpMarkMemory = nullptr;
  uint32_t* relocationIndexTable = nullptr;
  uint8_t* copyBuffer = nullptr;

  // --- Listing store (see listing_store.h)
  uint32_t* lineEntries = nullptr;
  uint8_t* lineLengths = nullptr;
  uint16_t* lineMarkers = nullptr;
  uint32_t lineArrayTotal = 0;
  uint32_t maxLines = 0;
  uint32_t lineCount = 0;
  std::unique_ptr<HostFile> workFile;
  char workFilePath[kPathMax + 16] = {};
  int32_t lastWriteOk = 1;
  int32_t lastReadOk = 1;
  char lineTerminator[3] = "\r\n";
  int32_t markImportLine = 0;
  int32_t markReferenceLine = 0;
  int32_t markExportLine = 0;
  int32_t passNumber = 1;
  uint32_t lastStatusLine = 0;
  uint32_t diskFreeAtStart = 0;
  // Write buffer of the work file: workBufferStart is the file offset of
  // its first byte; the logical end of the listing is start + used.
  uint64_t workBufferStart = 0;
  uint32_t workBufferUsed = 0;
  char workWriteBuffer[kWorkWriteBufferSize];

  // --- String-reference pool (owned)
  char* stringRefText = nullptr;
  uint32_t* stringRefOffsets = nullptr;
  uint32_t stringRefCount = 0;

  // --- Project files
  std::unique_ptr<HostFile> projectFile;
  std::unique_ptr<HostFile> listingTextFile;
  char saveDisplayName[kPathMax] = {};
  char listingTextFileName[kPathMax] = {};
  // A save over an existing project writes it under projectTempName and
  // puts it in place (projectSaveName) only once it is whole.
  char projectTempName[kPathMax] = {};
  char projectSaveName[kPathMax] = {};
  int32_t projectFlag = 0;

  // --- View (the parts that are not window objects)
  uint32_t topLine = 0;
  uint32_t maxTopLine = 0;
  uint32_t barRow = 0;
  uint32_t lastBarRow = 0;
  uint32_t lastFrameHeight = 0;
  float scrollScale = 1.0f;
  int32_t listingLoaded = 0;
  int32_t screenFontReady = 0;
  uint32_t stripHeight = 0;
  uint32_t rowsOnScreen = 0;
  uint32_t screenWidth = 0;
  uint32_t screenHeight = 0;
  int32_t textX = 10;
  int32_t textY = 40;
  char barLineText[600] = {};
  char topLineText[600] = {};
  int32_t drawingBarRow = 0;
  int32_t drawingSelectedRow = 0;

  // --- Navigation and search
  int32_t jumpStack[kJumpStackSize] = {};
  int32_t jumpDepth = 0;
  int32_t callStack[kCallStackSize] = {};
  int32_t callDepth = 0;
  uint16_t callJumpDepths[kCallStackSize] = {};
  uint32_t gotoAddress = 0;
  uint32_t neGotoSegment = 0;
  uint32_t neGotoOffset = 0;
  uint32_t searchLine = 0;
  uint32_t lastSearchHit = 0;
  int32_t findActive = 0;
  int32_t findNextPending = 0;
  // The text searches (listing_search.h): the direction and case of the
  // current scan, and whether the user cancelled it (through a search
  // button: a list's or the temporary one).
  int32_t searchDown = 1;
  int32_t searchCaseSensitive = 0;
  int32_t searchCancelled = 0;
  int32_t buttonSearchCancelled = 0;

  // --- Printing
  uint32_t selectionStart = kNoSelection;
  uint32_t selectionEnd = kNoSelection;
  uint32_t linesPerPrintPage = 0;
  uint32_t printMaxPage = 0;
  int32_t isWindows9x = 0;
  // The print job under way: whether it prints the selection, the number
  // and count of its pages when it does, and the first line and the line
  // budget of the page being printed (see print_layout.h).
  int32_t printSelectionMode = 0;
  uint32_t printSelectionPage = 0;
  uint32_t printSelectionPages = 0;
  uint32_t printPageFirstLine = 0;
  uint32_t printPageLines = 0;

 private:
  bool closed_ = false;
};

// Frees a buffer allocated through the host and clears the pointer.
template <typename T>
void FreeHostBuffer(kesdrunState& app, T*& block) {
  if (block) {
    app.host->Free(block);
    block = nullptr;
  }
}
