// Menus and dialogs of the examined file. The PE readers walk the resource
// directory of the ".rsrc" section (resourceFileOffset; data RVAs become
// file offsets by adding resourceDelta) and take each resource in its
// neutral or U.S. English language when it has one, else in its first; the
// NE readers walk the NE resource table at the file offset resourceDelta.
// PE dialogs are read from plain or extended templates. Each returns the
// number of records it filled. Control captions and texts are not copied:
// their file offsets are recorded and ReadResourceText reads them when
// shown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_state.h"

uint32_t ReadPeMenus(kesdrunState& app);
uint32_t ReadPeDialogs(kesdrunState& app);
uint32_t ReadNeMenus(kesdrunState& app);
uint32_t ReadNeDialogs(kesdrunState& app);

// Room for a text read by ReadResourceText, terminator included.
constexpr size_t kResourceTextSize = 80;

// A character of a 16-bit resource text as the listing shows it: itself when
// it fits in one byte, else "?".
inline char NarrowChar(uint16_t c) { return c > 0xFF ? '?' : static_cast<char>(c); }

// Reads the text at a recorded file offset: 16-bit characters (NarrowChar)
// in PE files, 8-bit ones in NE files. Characters are read until a
// line feed, a NUL or 79 characters, and the last one read is dropped.
// An offset of 0 gives an empty text.
void ReadResourceText(kesdrunState& app, uint32_t offset, bool wide, char* out);

// A control text as reference notes and the dialog reference list show it:
// up to 40 characters (16-bit ones, as NarrowChar shows them, when wide;
// bytes otherwise); a NUL ends it and a line feed is its last character. What
// cannot be read is left out; an offset of 0 gives an empty text.
constexpr uint32_t kControlTextMax = 40;
void ReadControlText(kesdrunState& app, uint32_t offset, bool wide,
                     char* out /* kControlTextMax + 1 */);
