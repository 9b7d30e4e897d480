// quenbar's readers: the functions a module exports and the functions it
// imports, each import checked against the exports of the module that
// supplies it. PE files are read from a flat image of the whole file, NE
// files through a stream. Each lister either adds rows to the main list (a
// text and a FunctionItemData word) or writes the lines of the function
// report, into one FunctionSink; files, the module search and the message
// boxes come from a ListerHost, so the listers run on memory in tests.
//
//   RowsOf rows(...);                     // a FunctionSink
//   int n = ListPeTable(host, rows, path, false, kListImports);
//   if (n < 0) ...                        // the host has shown why
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "byte_source.h"

namespace quenbar {

// FunctionItemData: the item-data word of every row of the main list.
struct FunctionItemData {
  static constexpr uint32_t kOrdinalMask = 0xFFFF;  // 0: an import that was not resolved
  static constexpr uint32_t kByOrdinal = 0x10000;   // PE import by ordinal, NE type 1, NE resident name
  static constexpr uint32_t kByName = 0x20000;      // PE import by name or export, NE type 2, NE non-resident name
  static uint16_t Ordinal(uint32_t data) { return static_cast<uint16_t>(data & kOrdinalMask); }
};

// Buffers: names and paths hold 259 characters, a row 279.
constexpr size_t kNameBuffer = 260;
constexpr size_t kRowBuffer = 280;

// Where a lister's output goes: rows of the main list, or lines of the
// function report.
class FunctionSink {
 public:
  virtual ~FunctionSink() = default;
  virtual bool IsReport() const = 0;
  virtual void Row(const char* text, uint32_t itemData) = 0;
  virtual void Line(const char* text) = 0;  // the text ends with its "\n"
};

// Report lines into an open text stream.
class ReportSink : public FunctionSink {
 public:
  explicit ReportSink(FILE* out) : out_(out) {}
  bool IsReport() const override { return true; }
  void Row(const char*, uint32_t) override {}
  void Line(const char* text) override { std::fputs(text, out_); }

 private:
  FILE* out_;
};

// A file's bytes as a read-only image, byte for byte as on disk.
class FileImage {
 public:
  virtual ~FileImage() = default;
  virtual const uint8_t* Data() const = 0;
  virtual size_t Size() const = 0;
};

// What the listers need from their surroundings.
class ListerHost {
 public:
  virtual ~ListerHost() = default;
  // Maps the whole file read-only; null with *message set to 6004 when it
  // cannot be opened, 3006 when it cannot be mapped.
  virtual std::unique_ptr<FileImage> MapFile(const char* path, int* message) = 0;
  // Opens the file as a binary stream; null when it cannot be opened.
  virtual std::unique_ptr<velcore::ByteSource> OpenStream(const char* path) = 0;
  // The suite's module search: replaces name (kNameBuffer characters) by
  // the module's path; negative when no file was found.
  virtual int ResolveModule(char* name) = 0;
  // A numbered message: a warning box (error) or an information box.
  virtual void Show(int messageId, bool error) = 0;
};

// Numbered messages of the listers.
enum ListerMessage : int {
  kMsgNoMapping = 3006,
  kMsgBadImagePointer = 3007,
  kMsgCannotOpen = 6004,
  kMsgNoExeHeader = 6006,
  kMsgNoWindowsHeader = 6007,
  kMsgNoLinks = 6008,
};

// --- PE files

enum PeListMode : int { kListExports = 0, kListImports = 1 };

// Maps the file, checks its headers and runs the exports (mode 0) or the
// imports lister. -1 after message 6004, 3006 or 3007; else the lister's
// result. The quiet flag has no effect.
int ListPeTable(ListerHost& host, FunctionSink& out, const char* path, bool quiet, int mode);

// The PE headers at pe lie within image (ListPeTable has checked them).
// Exports: the number of named exports written (0 without an export
// directory in a section). Imports: the number of imported functions
// walked, one row or line each.
int ListPeExports(FunctionSink& out, bool quiet, const FileImage& image, uint32_t pe);
int ListPeImports(ListerHost& host, FunctionSink& out, bool quiet, const FileImage& image, uint32_t pe);

// Result codes of LookupPeExport.
enum LookupResult : int {
  kLookupNoModule = -1,    // not found, not opened or mapped, or no PE32 header
  kLookupNoExports = 0,    // by ordinal: no export directory; by name: no such name
  kLookupNoOrdinal = 1,    // by ordinal: no exported name carries it
  kLookupNameFound = 2,    // by name: *ordinal is the exported ordinal
  kLookupOrdinalFound = 3, // by ordinal: functionName is the first name carrying it
};

// Looks an import up in the exports of the module that supplies it.
// moduleName (kNameBuffer characters) is overwritten with the module's path:
// pass a copy. functionName holds kNameBuffer characters. The fourth
// argument has no effect.
int LookupPeExport(ListerHost& host, char* moduleName, uint16_t* ordinal, char* functionName, int unused,
                   bool byName);

// --- NE files

// The export lister (non-resident names, then resident names) and the
// import lister with its cross-check. -1 on failure (messages unless
// quiet); else the number of report lines written, or 1 after adding rows.
// A module without a non-resident table (offset or size 0: every name of
// the system's own 16-bit modules is resident) has an empty one; the entry
// 0 of each table (module name, description) is never an export.
int ListNeExports(ListerHost& host, FunctionSink& out, const char* path, bool quiet);
int ListNeImports(ListerHost& host, FunctionSink& out, const char* path, bool quiet);

// An NE file read as a stream: a position, seeks and reads. A seek past
// the end of the file fails; reads stop there.
class NeStream {
 public:
  explicit NeStream(velcore::ByteSource& file) : file_(file) {}
  bool Seek(uint64_t at);
  uint64_t Tell() const { return position_; }
  bool Read(void* out, size_t count);  // false when fewer bytes were left
  bool U8(uint8_t* value);
  bool U16(uint16_t* value);
  // A length byte and that many characters into a zero-filled buffer of
  // kNameBuffer characters; false when the file ends first.
  bool Name(char* out, uint8_t* length);

 private:
  velcore::ByteSource& file_;
  uint64_t position_ = 0;
};

// The offsets of an NE file's import tables, from its header.
struct NeImportTables {
  uint64_t moduleReferences = 0;  // file offsets
  uint64_t importedNames = 0;
  int moduleCount = 0;            // entries of the module-reference table (< 0 when they are reversed)
};

// Reads the name of module moduleIndex (from 1; a larger index reads the
// last module) and, when nameOffset is not 0, the imported name at that
// offset of the imported-names table, into zero-filled buffers of
// kNameBuffer characters; the stream position is kept. 0, or -1 when the
// module has no entry that can be read (index 0, an empty or reversed
// table, an entry past the end of the file): the record that named it is
// skipped.
int ReadNeImportNames(NeStream& file, const NeImportTables& tables, int moduleIndex, char* moduleName,
                      char* functionName, uint16_t nameOffset);

// The exporting module's name tables: 1 with the name (kNameBuffer
// characters) of the first entry carrying the ordinal; 0 when none does or
// the file cannot be read (messages unless quiet); -1 when the module is
// not for Windows (target-system byte not 2).
int FindNeNameByOrdinal(ListerHost& host, const char* modulePath, uint16_t ordinal, char* name, bool quiet);
// 1 with the ordinal of the first entry whose name equals name (any case);
// 0 otherwise. Shows no messages.
int FindNeOrdinalByName(ListerHost& host, const char* modulePath, const char* name, uint16_t* ordinal);

// --- The function report

// Writes the report of the examined file (its exports, then its imports,
// with the NE or the PE listers) into out. 0 when it was written; 3005 or
// 3004 when the exports or the imports lister failed, after what was
// written so far.
int WriteFunctionReportBody(ListerHost& host, FILE* out, const char* examinedPath, bool ne);

}  // namespace quenbar
