#include "app_state.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "listing_store.h"
#include "settings.h"

void* Host::Allocate(size_t size) { return std::calloc(size ? size : 1, 1); }
void Host::Free(void* block) { std::free(block); }

void Host::CurrentDirNoSeparator(char* out, size_t size) {
  if (!GetCurrentDir(out, size)) out[0] = '\0';
  size_t n = std::strlen(out);
  if (n > 0 && (out[n - 1] == '\\' || out[n - 1] == '/')) out[n - 1] = '\0';
}

kesdrunState::kesdrunState(Host& h) : host(&h) {
  // The options, the text origin and the raw-file choice take their
  // defaults from the member initialisers; the scratch buffer is the one
  // buffer that exists before any file is opened.
  scratchBuffer = static_cast<uint8_t*>(host->Allocate(500));

  fileFilterIndex = static_cast<uint32_t>(host->ProfileInt("FILE FILTER", "Filter", 1, kSettingsFile));
  // FR_DOWN | FR_NOWHOLEWORD | FR_HIDEWHOLEWORD
  findFlags = 0x11001;
  selectionStart = selectionEnd = kNoSelection;

  barRowSetting = static_cast<uint32_t>(host->ProfileInt("HIGHLIGHTBAR", "POS", 0, kSettingsFile));
  lastBarRow = barRow = barRowSetting;

  ReadFontSettings(*this);

  // Help file: the folder that is current at start-up.
  char dir[kPathMax];
  host->CurrentDirNoSeparator(dir, sizeof dir);
  std::snprintf(helpFilePath, sizeof helpFilePath, "%s\\Kolbrin.HLP", dir);

  // Windows 9x: the top four bits of the version word are 1, 0, 0, 0.
  isWindows9x = (host->PlatformVersion() >> 28) == 0x8 ? 1 : 0;
}

void kesdrunState::SaveSettingsAndCloseFiles() {
  if (closed_) return;
  closed_ = true;
  char text[16];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(barRowSetting));
  host->WriteProfileString("HIGHLIGHTBAR", "POS", text, kSettingsFile);
  CloseListingWorkFile(*this);
  inputFile.reset();
  listingTextFile.reset();
  projectFile.reset();
}

kesdrunState::~kesdrunState() {
  SaveSettingsAndCloseFiles();
  FreeHostBuffer(*this, scratchBuffer);
  FreeHostBuffer(*this, codeBuffer);
  codeBufferSize = 0;
  FreeHostBuffer(*this, relocationIndexTable);
  FreeLineArrays(*this);
  FreeHostBuffer(*this, stringRefText);
  FreeHostBuffer(*this, stringRefOffsets);
  FreeHostBuffer(*this, jumpMarkMemory);
  FreeHostBuffer(*this, headerBuffer);
  FreeHostBuffer(*this, copyBuffer);
  FreeHostBuffer(*this, exportNames);
  FreeHostBuffer(*this, exportAddresses);
  FreeHostBuffer(*this, exportOrdinals);
}

namespace {

// The block FileTables::operator new returned last, until the tables made
// in it take it.
thread_local uintptr_t zeroedBlock = 0;
thread_local size_t zeroedBlockSize = 0;

// Whether `size` bytes at `object` lie in that block (which is then taken).
bool TakeZeroedBlock(const void* object, size_t size) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(object);
  const bool inside = zeroedBlock && at >= zeroedBlock && at - zeroedBlock <= zeroedBlockSize &&
                      zeroedBlockSize - (at - zeroedBlock) >= size;
  zeroedBlock = 0;
  zeroedBlockSize = 0;
  return inside;
}

// The record arrays in FileTableData, in member order.
struct ByteRange {
  size_t at, size;
};
constexpr ByteRange kRecordArrays[] = {
    {offsetof(FileTableData, importModules), sizeof(FileTableData::importModules)},
    {offsetof(FileTableData, menus), sizeof(FileTableData::menus)},
    {offsetof(FileTableData, dialogs), sizeof(FileTableData::dialogs)},
};
static_assert(offsetof(FileTableData, importModules) < offsetof(FileTableData, menus) &&
                  offsetof(FileTableData, menus) < offsetof(FileTableData, dialogs),
              "the record arrays are listed in member order");

}  // namespace

void* FileTables::operator new(size_t size) {
  void* block = std::calloc(size ? size : 1, 1);
  if (!block) throw std::bad_alloc();
  zeroedBlock = reinterpret_cast<uintptr_t>(block);
  zeroedBlockSize = size;
  return block;
}

void FileTables::operator delete(void* block) noexcept { std::free(block); }

FileTables::FileTables() {
  recordsZero_ = TakeZeroedBlock(this, sizeof *this);
  ClearTables(!recordsZero_);
}

void FileTables::ClearFileTables() {
  ClearTables(!recordsZero_);
  recordsZero_ = false;
}

void FileTables::ClearTables(bool records) {
  char* const tables = reinterpret_cast<char*>(static_cast<FileTableData*>(this));
  if (records) {
    std::memset(tables, 0, sizeof(FileTableData));
    return;
  }
  size_t from = 0;
  for (const ByteRange& r : kRecordArrays) {
    std::memset(tables + from, 0, r.at - from);
    from = r.at + r.size;
  }
  std::memset(tables + from, 0, sizeof(FileTableData) - from);
}
