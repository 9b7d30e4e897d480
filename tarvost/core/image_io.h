// Bounded reads of the examined file. Every offset, count and length taken
// from a file is outside input: these helpers never read past the file's
// end. Fields of bytes already read go through byte_view.h.
#pragma once

#include <cstdint>

#include "app_state.h"

// Reads up to len bytes at offset of the examined file into out. Returns
// the number of bytes read (0 past the end or on an error).
uint32_t ReadInputAt(kesdrunState& app, uint64_t offset, void* out, uint32_t len);

// Like ReadInputAt, and zero-fills the part of out that the file did not
// supply, so nothing stale in the buffer is taken for file data.
uint32_t ReadInputFilled(kesdrunState& app, uint64_t offset, void* out, uint32_t len);

// Whole little-endian values; false when the file ends first.
bool ReadInputU16(kesdrunState& app, uint64_t offset, uint16_t* value);
bool ReadInputU32(kesdrunState& app, uint64_t offset, uint32_t* value);

// The length of code to read for a sum of section or page sizes, kept in 64
// bits: cut to what the file holds, and to what a code buffer can hold
// with its slack in a 32-bit size.
uint32_t CodeReadLength(const kesdrunState& app, uint64_t sum);
