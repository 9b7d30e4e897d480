// The 32-bit listing pass: turns the code of a PE file, an LE file or a raw
// binary taken as 32-bit code into the listing, one item line per
// instruction or data item, with the reference notes, banners and blank
// lines the listing format asks for.
//
// It runs on the caller's thread. Its window side (progress bar, cancel
// button, the frame's reduced style, status texts) goes through the host:
// PassBegin, PassProgress, PassPoll, PassStatus and PassEnd.
#pragma once

#include <cstdint>

#include "app_state.h"
#include "pass_common.h"

// Lists the code that the open prepared (codeFileOffset, codeReadLength,
// codeLength, codeExtraLength and the tables). Returns 0 when the user
// cancelled, 1 otherwise: the code was listed to its end, the line capacity
// was reached or a write failed (both reported); the lines written so far
// stay usable.
int DisassembleCode32(kesdrunState& app);

// Once the running address (instructionAddress) passes the end of the first
// code object of a file with a second one, sets secondObjectDelta so that
// addresses continue at the second object's address, and adds it to
// instructionAddress. Does nothing in NE files and once the delta is set.
void UpdateCodeObjectGap(kesdrunState& app);

// A near call or jmp with a 32-bit displacement whose last byte is at
// lastIndex: when its target is a thunk "jmp [slot]" in the code, formats
// the import note of that slot into noteLine. Returns 1 with a note, else 0.
int AnnotateThunkCall(kesdrunState& app, uint32_t displacement, uint32_t lastIndex);

// Looks up the imported function whose import-address-table slot is at
// slotAddress (modules and functions in table order; the first wins) and
// formats "* Reference To: %s, Ord:%04Xh in %s" into noteLine. Returns 1 on
// a hit; otherwise noteLine is empty and the result is 0.
int FormatImportReference(kesdrunState& app, uint32_t slotAddress);
