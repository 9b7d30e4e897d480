// The NE reader, for 16-bit Windows programs and libraries: the NE header,
// the module references and their names, the segment table and the entry
// table (header step), the code read over the segments (sizing), the data
// segments, the menus and dialogs, and the resident and non-resident names
// (into the export tables). The header position is the low 16 bits of
// newHeaderOffset; the tables the header points at are read from there
// through one bounded view.
//
// Segment sizes and places come from two helpers that every user of the
// segment table calls (sizing, the 16-bit pass, navigation, the hex
// displays, the status text), so that they all agree:
//   NeSegmentByteLength: the segment's bytes in the file: 0 when its
//     sector is 0 (it has no data in the file), 65,536 for a length field
//     of 0, else the length field.
//   NeSegmentFileOffset: its sector shifted by the alignment shift as read.
// Only the header report prints the length field as the file holds it.
#pragma once

#include <cstdint>

#include "app_state.h"
#include "ne_header.h"
#include "read_result.h"

uint32_t NeSegmentByteLength(const NeSegmentEntry& segment);
// Of the segment with this index (0-based) in neSegmentTable.
uint64_t NeSegmentFileOffset(const kesdrunState& app, uint32_t index);

// Header step. Reads the NE header, the module references and names, the
// segment table and the entry table; sets isNeFile. Fails, with the
// message to show, when the header cannot be read or the file has no
// segments.
ReadResult ReadNeHeader(kesdrunState& app);

// Sizing: the section records of the segments, the code range
// (codeFileOffset, codeLength, codeReadLength) and the entry point; clears
// what a previous file left in the PE header values and the data start.
void SizeNeFile(kesdrunState& app);

// The DATA segments into neDataSegments; the last one is the data object.
void SelectNeDataObject(kesdrunState& app);

// Menus and dialogs of the resource table.
void ReadNeResources(kesdrunState& app);

// The resident names, then the non-resident ones, into the export tables.
void ReadNeNames(kesdrunState& app);
