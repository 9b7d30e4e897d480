// The LE reader: the linear-executable header and up to 10 object-table
// entries, the code taken as all object pages laid end to end from the
// data-pages offset, and the LE header report.
#pragma once

#include <cstdint>

#include "app_state.h"
#include "read_result.h"

// LE header fields (offsets from the "LE" signature).
constexpr uint32_t kLeCpuType = 0x08;
constexpr uint32_t kLeOsType = 0x0A;
constexpr uint32_t kLeModuleFlags = 0x10;
constexpr uint32_t kLeModulePages = 0x14;
constexpr uint32_t kLePageSize = 0x28;
constexpr uint32_t kLePageShift = 0x2C;
constexpr uint32_t kLeObjectTable = 0x40;
constexpr uint32_t kLeObjectCount = 0x44;
constexpr uint32_t kLePageTable = 0x48;
constexpr uint32_t kLeIteratedPages = 0x4C;
constexpr uint32_t kLeResourceTable = 0x50;
constexpr uint32_t kLeResourceCount = 0x54;
constexpr uint32_t kLeResidentNames = 0x58;
constexpr uint32_t kLeImportModules = 0x70;
constexpr uint32_t kLeImportProcs = 0x78;
constexpr uint32_t kLeDataPages = 0x80;

uint16_t LeHeaderU16(const kesdrunState& app, uint32_t offset);
uint32_t LeHeaderU32(const kesdrunState& app, uint32_t offset);

// Header step: reads the header and the object entries; failed with
// "LE File Cannot Be Read" when there is no header to read (the open fails).
ReadResult ReadLeHeader(kesdrunState& app);

// Sizing: the data-pages offset and the bytes of all object pages (never
// more than the file or a code buffer holds, CodeReadLength); sets each
// object's start in the page data.
void SizeLeFile(kesdrunState& app, uint32_t* start, uint32_t* total);

// The LE header report, ending with the common tail.
void WriteLeReport(kesdrunState& app);
