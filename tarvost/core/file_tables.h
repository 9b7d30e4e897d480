// The tables read from the examined file's headers: sections, code and
// data ranges the readers work out, imports, exports, menus, dialogs and
// the LE header. Filled by the loader when a file is opened, read by the
// passes, the viewer, the header report and the project files.
// kesdrunState inherits FileTables, so every core function reaches them
// through the application state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ne_header.h"

struct kesdrunState;

// Capacities. Every table is filled only up to its capacity; further
// entries in the file are ignored.
constexpr int kMaxSections = 300;
constexpr int kMaxImportModules = 25;
constexpr int kMaxImportFunctions = 1500;
constexpr int kMaxExports = 3500;
constexpr int kMaxMenus = 60;
constexpr int kMaxMenuItems = 200;
constexpr int kMaxDialogs = 60;
constexpr int kMaxDialogControls = 200;
constexpr int kMaxLeObjects = 10;
// NE entry-table slots, indexed by entry ordinal (slot 0: the program entry).
constexpr int kMaxEntrySlots = 3500;
// Name fields hold 79 characters and the terminator.
constexpr int kNameField = 80;

// One PE section, NE segment or the flat pseudo-section of LE and raw files.
struct SectionRecord {
  char name[9];
  uint32_t rva;
  uint32_t virtualSize;
  uint32_t rawSize;
  uint32_t rawOffset;
  uint32_t characteristics;
};

constexpr uint32_t kSectionExecutable = 0x20000000u;
constexpr uint32_t kSectionInitializedData = 0x40u;

struct ImportFunctionRecord {
  uint32_t slotAddress;  // imageBase + FirstThunk + 4 x index
  uint16_t hint;         // hint of a by-name import, ordinal of an ordinal import
  char name[kNameField];
  uint32_t slotValue;  // the import-address-table entry as stored in the file
};

struct ImportModuleRecord {
  char name[kNameField];
  uint16_t functionCount;
  ImportFunctionRecord functions[kMaxImportFunctions];
};

// Item flags of a menu template.
constexpr uint16_t kMenuPopup = 0x10;
constexpr uint16_t kMenuEnd = 0x80;

struct MenuItemRecord {
  uint16_t flags;
  uint16_t id;  // 0 for a pop-up
  uint8_t referenced;
  // The first 39 characters of the item text without "&", a tab or
  // backspace shown as three blanks.
  char text[118];
};

struct MenuRecord {
  uint32_t itemCount;
  char name[15];    // resource name, or "MenuID_%04X"
  uint32_t menuId;  // 0 when the menu has a name
  uint8_t referenced;  // set by a listing pass that found a reference
  MenuItemRecord items[kMaxMenuItems];
};

struct DialogControlRecord {
  uint32_t controlId;
  uint32_t classOffset;  // file offset of the class name; 0 for a predefined class
  uint32_t textOffset;   // file offset of the text; 0 for none
  uint8_t referenced;
};

struct DialogRecord {
  uint32_t style;
  uint32_t extendedStyle;
  uint16_t controlCount;
  uint16_t x, y, cx, cy;
  uint32_t menuRef;        // NE: menu-name offset or 0x80000000 + ordinal
  uint32_t classRef;       // NE: class-name offset
  uint32_t captionOffset;  // file offset of the caption; 0 for none
  char name[20];           // resource name, or "DialogID_%04X"
  uint32_t dialogId;       // 0 when the dialog has a name
  uint8_t referenced;      // set by a listing pass that found a reference
  DialogControlRecord controls[kMaxDialogControls];
};

// One LE object-table entry.
struct LeObjectEntry {
  uint32_t virtualSize;
  uint32_t relocationBase;
  uint32_t flags;
  uint32_t pageTableIndex;  // from 1
  uint32_t pageCount;
  char name[5];  // the 4 reserved bytes, terminated
};

constexpr uint32_t kLeHeaderSize = 172;

// One NE segment-table entry as the file holds it. The length field is
// kept as read (0 stands for 65,536 bytes): NeSegmentByteLength
// (ne_reader.h) gives the bytes every user works with.
struct NeSegmentEntry {
  uint16_t sector;  // in alignment units; 0: no data in the file
  uint16_t length;
  uint16_t flags;   // kNeSegmentData, kNeSegmentMovable, kNeSegmentRelocations
  uint16_t minAlloc;
};

// Entry-table slot types: movable, else the fixed segment's number.
constexpr uint8_t kNeEntryMovable = 0xFF;
constexpr uint8_t kNeEntryExported = 0x01;

// Everything the loader fills from a file. Plain data: an open clears it
// as a whole, so nothing of a previous file can leak into the next.
struct FileTableData {
  uint64_t inputFileSize;
  uint32_t newHeaderOffset;

  // Sections (PE), segments (NE) or the flat pseudo-section.
  uint32_t segmentCount;
  SectionRecord sectionTable[kMaxSections];
  char firstCodeObjectName[kNameField];

  // PE resources.
  uint32_t resourceSize, resourceFileOffset, resourceRva, resourceDelta;

  // PE imports and exports: where the readers found them.
  int32_t hasImports, importsOutsideIdata, hasExports;
  uint32_t importAreaSize, importAreaFileOffset, importAreaRva;
  uint32_t exportAreaSize, exportAreaFileOffset, exportAreaRva;
  char exportModuleName[kNameField];

  uint32_t importModuleCount;
  ImportModuleRecord importModules[kMaxImportModules];
  uint32_t exportCount;
  uint32_t maxExportOrdinal;

  int32_t menusUnrecognized;
  uint32_t menuCount;
  MenuRecord menus[kMaxMenus];
  uint32_t dialogCount;
  DialogRecord dialogs[kMaxDialogs];

  // LE header and objects.
  uint8_t leHeader[kLeHeaderSize];
  uint32_t leObjectCount;      // the header's own count
  uint32_t leObjectsRead;      // entries actually read into leObjectTable
  LeObjectEntry leObjectTable[kMaxLeObjects];
  uint32_t leObjectStart[20];  // offset of each object's first byte in the page data
  uint32_t leObjectShown[20];  // the pass has written the object's header line

  // NE header (its first 64 bytes; the segment count lowered to what the
  // tables hold), segment table, entry table and module references.
  uint8_t neHeader[kNeHeaderSize];
  uint16_t neSegmentCount, neAlignShift;
  uint16_t neModuleRefOffsets[kMaxImportModules];
  NeSegmentEntry neSegmentTable[kMaxSections];  // segment number k is entry k - 1
  uint16_t neEntrySegment[kMaxEntrySlots];
  uint16_t neEntryOffset[kMaxEntrySlots];
  uint8_t neEntryType[kMaxEntrySlots];
  uint8_t neEntryFlags[kMaxEntrySlots];
  uint16_t neEntryCount;  // 1 + the slots used
  // The code read covers the segments from the lowest to the highest sector.
  uint32_t neMinSector, neMaxSector, neLastSegmentIndex;
  // The DATA segments: [0] their count, then their numbers (from 1).
  uint32_t neDataSegments[kMaxSections + 1];
  // Counted by the header report.
  uint32_t neDataSegmentTotal, neCodeSegmentTotal;
  uint32_t residentNameCount, nonResidentNameCount;
  // The data segment the data hex display shows (from 1 into
  // neDataSegments) and their number.
  int32_t datahSegment, datahSegmentCount;

  // Set by ParseHex when a converted character was not a hex digit.
  int32_t hexParseError;
};

// A listing pass: returns 0 when the user cancelled (or the pass could not
// start), 1 otherwise.
using ListingPassFn = int (*)(kesdrunState& app);

struct FileTables : FileTableData {
  FileTables();

  // The record arrays (imports, menus, dialogs) run to megabytes, of which
  // a file fills a few records. An object made with new gets zeroed memory
  // (fresh from the system at this size, its pages untouched until used),
  // and the arrays are not cleared again until an open has written them.
  static void* operator new(size_t size);
  static void operator delete(void* block) noexcept;

  // Zeroes every table and value read from a file.
  void ClearFileTables();

  // Export tables: buffers of kMaxExports entries, allocated through the
  // host by each open (names of kNameField characters, virtual addresses,
  // ordinals including the directory's ordinal base).
  char (*exportNames)[kNameField] = nullptr;
  uint32_t* exportAddresses = nullptr;
  uint16_t* exportOrdinals = nullptr;

  // The listing passes that end an open: the 32-bit pass for PE, LE and
  // raw 32-bit code, the 16-bit pass for NE files and raw 16-bit code. The
  // open sets engineMode before and takes codeEndAddress from
  // instructionAddress after. Whoever links a pass sets its pointer (the
  // application object, a test); while one is missing the open ends after
  // the header report with 1.
  ListingPassFn listingPass32 = nullptr;
  ListingPassFn listingPass16 = nullptr;

 private:
  // Zeroes the tables; the record arrays only when `records`.
  void ClearTables(bool records);
  // The record arrays hold zeros only: nothing has written them since the
  // object was made in zeroed memory (the first open's clear skips them).
  bool recordsZero_ = false;
};
