// The PE reader: header values, the section table, the code object (one or
// two executable sections), the data object, resources, imports and
// exports. The header position is the low 16 bits of newHeaderOffset.
#pragma once

#include "app_state.h"
#include "read_result.h"

// Header step. codeBuffer holds the bytes read at the header position (the
// rest zero-filled). Copies the header values and reads the section table;
// false when nothing could be read there (the open fails without a message).
bool ReadPeHeader(kesdrunState& app);

// Data object (every format but NE; for a flat image it is the one
// pseudo-section).
void SelectDataObject(kesdrunState& app);

// Resources: with a ".rsrc" section, its values and the menus and dialogs.
void ReadPeResources(kesdrunState& app);

// Imports: finds the import area and reads the import table.
void ReadPeImports(kesdrunState& app);
// Reads the import descriptors of the area found; always returns 1.
int ReadPeImportTable(kesdrunState& app);

// Exports: finds the export area and reads the export table; failed when
// the export table cannot be read (the open fails).
ReadResult ReadPeExports(kesdrunState& app);
// Reads the export table of the area found into the export tables, using
// codeBuffer. Failed when it cannot be read: with "Could Not Find Export
// DLL Name" ("Error") when the directory names no module.
ReadResult ReadPeExportTable(kesdrunState& app);

// Index of the first section (of the first `limit`) with this name, or -1.
int FindSection(const kesdrunState& app, const char* name, uint32_t limit);
