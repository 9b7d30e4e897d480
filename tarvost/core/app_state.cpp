#include "app_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void FileTables::ClearFileTables() {
  std::memset(static_cast<FileTableData*>(this), 0, sizeof(FileTableData));
}
