// Modules a file names outside its import tables: ".DLL" texts anywhere in
// its bytes (libraries loaded by name at run time) and the control table of
// a 16-bit Visual Basic program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_source.h"

namespace velcore {

constexpr size_t kScanBlockSize = 3072;
constexpr size_t kVbxBlockSize = 2048;

// Scans the whole file for ".DLL" (any case) and adds the module name that
// ends there. shortNames: names of at most 8 characters, added without
// extension; otherwise up to 255 characters that may hold a folder, added
// with ".DLL". Returns 1 when at least one name was added.
int ScanOptionalModuleNames(ByteSource& file, bool shortNames, const NameSink& add);

// The name that ends before the "." at dotPos of block (the bytes before it
// within the block are all that is looked at). Returns 1 when it added one.
int ExtractModuleName(const uint8_t* block, size_t dotPos, bool shortNames, const NameSink& add);

// Reads the control table whose signature is at offset; returns the file
// offset up to which it read the table.
using VbxTableReader = std::function<uint64_t(uint64_t offset)>;

// Calls read(offset) for every Visual Basic control-table signature
// (03 20 81 80) in the file, in file order: each is found once, also when
// it lies across two 2,048-byte blocks or in the final short block. A
// signature within a table that an earlier call read is no table of its
// own and starts no read, so the work stays linear in the file's size.
void ScanVbxSignatures(ByteSource& file, const VbxTableReader& read);

// Adds the control names (without their four-character extension) of the
// control table whose signature is at offset. Returns the offset of the
// entry that ended the table: the table's bytes lie before it.
uint64_t ReadVbxNames(ByteSource& file, uint64_t offset, const NameSink& add);

}  // namespace velcore
