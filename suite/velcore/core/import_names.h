// The modules an executable names in its import tables: the module-reference
// table of a 16-bit NE file, or the import directory of a 32-bit PE file
// (read from a flat view of the whole file).
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_source.h"
#include "module_kinds.h"

namespace velcore {

struct ReaderResult {
  int result = 0;
  ReaderMessage message;
};

// The header checks and the NE module-reference table. For a PE file nothing
// is read and readPe is set: the caller reads the file again through a view.
// result: number of names added, 0 (none or an error), -1 for files the
// suite does not examine (LX, LE, OS/2).
struct CompulsoryResult : ReaderResult {
  bool readPe = false;
};
CompulsoryResult ReadCompulsoryModuleNames(ByteSource& file, const NameSink& add);

// A flat view of a whole file: 0 without "MZ", -1 with message 3007 when
// the PE header cannot be read or has the wrong signature, else the number
// of module names added.
ReaderResult ReadPeImportModules(const uint8_t* view, size_t size, const NameSink& add);

// The import descriptors of the PE header at peOffset (its first 248 bytes
// lie within the view). Every structure it follows is checked against the
// view's size. Returns the number of names added.
int ListPeImportNames(const uint8_t* view, size_t size, size_t peOffset, const NameSink& add);

}  // namespace velcore
