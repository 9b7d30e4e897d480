// The 16-bit listing pass: turns the code segments of an NE file, or a raw
// binary taken as 16-bit code, into the listing. Each segment is gone over
// twice: a pre-processing pass writes nothing but builds the segment's
// relocation index, lets the decoder mark branch targets and collect the
// starts of jump tables, and names the functions the segment imports; the
// second pass lists the segment, one item line per instruction or data
// item, with its relocations, data in code, annotations and notes.
//
// Addresses in a 16-bit listing are a segment number and an offset that
// wraps at 64 KB, so every printed offset keeps its four digits (the code
// of a .COM file starts at 100h and may run past FFFFh).
//
// Like the 32-bit pass it runs on the caller's thread and reaches the
// window side (progress bar per segment and pass, cancel button, the
// frame's reduced style, status texts) through the host.
#pragma once

#include <cstdint>

#include "app_state.h"

// Lists what the open prepared. Returns 0 when the user cancelled or the
// per-segment memory could not be allocated, 1 otherwise (all segments
// listed, the line capacity reached or a write failed, both reported).
int DisassembleSegments16(kesdrunState& app);

// Reads the ordinal names of one 16-bit module into moduleOrdinalNames:
// fileName is the module's file name behind a path separator
// ("\\krnl386.exe"), looked for in the system folder, then in the current
// folder. Clears every names-loaded flag first (the caller sets the one of
// the module it asked for). Returns 1 when the names were read, 0 when no
// such NE module could be read.
int LoadModuleOrdinalNames(kesdrunState& app, const char* fileName);

