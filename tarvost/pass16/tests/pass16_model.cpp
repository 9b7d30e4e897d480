/*
 * Lists 16-bit code segment by segment into the shared state `app`, either from NE segments or
 * from raw code cut into 64 KB pieces. Run reads the code once and then takes each segment through
 * two passes: pass 0 gathers relocation records, import names, marks and jump-table candidates,
 * and pass 1 writes the lines. In the step loop, relocated words, jump tables and texts get first
 * claim on a byte, before padding rules and the opcode handlers. Handlers and notes talk through
 * flags in `app`, so the order in which these are set, read and cleared matters.
 */
#include "pass16_model.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "decoder.h"
#include "demangle.h"
#include "listing_store.h"

namespace {

// --- Small helpers, written out here rather than taken from the pass.

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 1023 characters, so a longer line is shortened rather than overrunning the
// buffer.
std::string Format(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

bool InRange(uint8_t b, uint8_t from, uint8_t to) { return b >= from && b <= to; }

// One 8-byte NE relocation record. As used here, type 2 patches a segment word, 3 a far pointer
// and 5 an offset word. Flags 0 mean a target inside the program, 1 an import by ordinal, 2 an
// import by name; adding 4 makes the record additive. For imports target1 is the 1-based module
// number and target2 the ordinal or name offset.
struct Record {
  uint8_t type = 0, flags = 0;
  uint16_t offset = 0, target1 = 0, target2 = 0;
};

// Progress through one jump table, kept at the same position as its candidate in
// `app.jumpTableCandidates16`. The limit is the table's own start address. Once below or above is
// set, the one comparison with the limit has been made and is not repeated.
struct TableState {
  bool open = false, below = false, above = false;
  uint16_t limit = 0;
};

// Which module's names the name slots hold; outlives a segment, not a run.
struct NameCache {
  std::vector<std::string> slots = std::vector<std::string>(2100);
  bool kernel = false, gdi = false, user = false, keyboard = false;
  bool module[26] = {};
  // Files whose names could not be read: not tried again in this run.
  std::set<std::string> unreadable;
  // Drops the claims but leaves the strings in the slots. With no flag set NamesReady will not use
  // them, and LoadNames empties them before it fills in another module. As LoadNames starts with
  // this call, at most one flag is set at a time.
  void Clear() {
    kernel = gdi = user = keyboard = false;
    for (bool& m : module) m = false;
  }
};

class Model {
 public:
  explicit Model(kesdrunState& a) : app(a) {}
  int Run();

 private:
  // Owned by the caller and changed throughout; it must outlive the model.
  kesdrunState& app;
  uint32_t bytesRead = 0;
  NameCache names;
  // One byte per 16-bit address. Bit 1 marks a target taken from a jump table, where a table must
  // end. Bit 2 marks the start of a text that some instruction refers to.
  std::vector<uint8_t> marks = std::vector<uint8_t>(65536);
  // Maps an offset to the record that patches it, as record position plus 1, so that 0 can mean no
  // record.
  std::vector<uint32_t> index = std::vector<uint32_t>(65536);

  // The segment.
  uint32_t number = 0;     // 1-based
  uint64_t base = 0;       // its first byte in codeBuffer
  uint32_t length = 0;     // bytes listed
  uint32_t fullLength = 0; // the length the segment table gives
  uint32_t fillEnd = 0;    // items may run into the loader's zero fill up to here
  std::vector<Record> records;

  // The pass over it.
  bool zeroRun = false, stringRun = false, longRun = false, tableJustEnded = false;
  // Address of the last item's opcode, or -1 before the first item. It is updated after decoding
  // but before the notes, so TextItem sees the item before, while Annotate sees the current one.
  int64_t previousStart = -1;
  TableState tables[100];

  // Bytes that were not read count as 0, which lets callers look ahead without a check of their
  // own.
  uint8_t Buf(uint64_t pos) const { return pos < bytesRead ? app.codeBuffer[pos] : 0; }
  // Reads relative to the segment and gives 0 past its end, so patterns never match on bytes of
  // the next segment.
  uint8_t At(uint64_t i) const { return i < length ? Buf(base + i) : 0; }
  uint16_t WordAt(uint64_t i) const { return static_cast<uint16_t>(At(i) | (At(i + 1) << 8)); }
  // The address wraps at 64 KB, so the result can index marks and index without a range check.
  uint16_t Off(uint64_t i) const { return static_cast<uint16_t>(i + app.imageBase + app.codeRva); }

  void Write(const std::string& line) { WriteListingLine(app, line.c_str()); }
  void Blank() { WriteBlankListingLine(app); }
  void Text(const std::string& text) { std::snprintf(app.instructionText, sizeof app.instructionText, "%s", text.c_str()); }

  bool PlaceSegment(uint32_t s);
  void ReadRecords(uint32_t s);
  void BuildIndex();
  void NameImports();
  bool LoadNames(const char* file);
  void ReadNameTable(const uint8_t* data, uint64_t size, uint64_t pos, uint32_t* entries);
  bool NamesReady(const char* module, uint32_t m);
  bool ListSegment();  // false: stopped
  bool ListSegmentSteps();
  bool RelocatedWord(uint32_t i, int32_t* last);
  bool TableEntry(uint32_t i, int32_t* last);
  bool TextItem(uint32_t i, int32_t* last);
  bool ZeroRule(uint32_t i, int32_t* last);
  void Run(uint32_t i, uint8_t value, int32_t* last);
  void Notes(uint32_t opIndex, uint32_t last);
  void Annotate(uint32_t opIndex, uint32_t last);
  const ImportModuleRecord* Module(const Record& r) const;
  std::string ImportName(const ImportModuleRecord& m, uint16_t ordinal) const;
  bool TextOfName(uint32_t segment, uint32_t v, const char* name) const;
  bool DataPosition(uint32_t segment, uint32_t v, uint64_t* pos, uint64_t* end) const;
  uint32_t StringText(uint64_t pos, uint64_t end, std::string* text) const;
  void StringNote(bool code, uint32_t segment, const std::string& text, bool* any);
  void ExportLines();
};

int Model::Run() {
  // Start: the code read.
  const uint32_t room = app.codeBufferSize > kCodeBufferSlack ? app.codeBufferSize - kCodeBufferSlack : 0;
  uint32_t want = app.codeReadLength < room ? app.codeReadLength : room;
  uint32_t got = 0;
  if (want && app.inputFile->Seek(app.codeFileOffset)) app.inputFile->Read(app.codeBuffer, want, &got);
  if (got > want) got = want;
  // Everything behind the bytes read is cleared, so nothing from an earlier file is left for the
  // handlers to decode.
  if (app.codeBufferSize > got) std::memset(app.codeBuffer + got, 0, app.codeBufferSize - got);
  bytesRead = got;
  app.entryLineFound = 0;
  // The reference flags are cleared here because Notes only ever sets them; a second run would
  // otherwise keep the results of the first.
  for (uint32_t m = 0; m < app.menuCount && m < kMaxMenus; ++m) {
    app.menus[m].referenced = 0;
    for (uint32_t k = 0; k < app.menus[m].itemCount && k < kMaxMenuItems; ++k) app.menus[m].items[k].referenced = 0;
  }
  for (uint32_t d = 0; d < app.dialogCount && d < kMaxDialogs; ++d) {
    app.dialogs[d].referenced = 0;
    for (uint32_t c = 0; c < app.dialogs[d].controlCount && c < kMaxDialogControls; ++c) {
      app.dialogs[d].controls[c].referenced = 0;
    }
  }
  app.stringRefCount = 0;
  app.stringRefBytes = 0;
  app.menuRefFound = app.dialogRefFound = 0;
  app.neGotoSegment = 1;
  app.neGotoOffset = app.dosStyleFile ? 0x100 : 0;

  // Raw code: pseudo-segments of 64 KB, all bytes listed.
  if (app.rawBinary16) {
    // A code length of 150000 gives two full pieces and a rest of 18928, so count becomes 3. The
    // number of pieces stops at 300, the same bound the segment loop uses.
    uint32_t count = app.codeReadLength / 65536;
    if (count > 300) count = 300;
    if (app.codeReadLength % 65536 && count < 300) ++count;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t left = app.codeReadLength - i * 65536;
      // A start is stored in units of 512 bytes to match the shift of 9 set below: piece 2 gets
      // 256, and 256 << 9 is 131072. A full 64 KB does not fit the 16-bit length and is stored as
      // 0, which PlaceSegment turns back into 65536.
      app.neSegmentTable[i] = NeSegmentEntry{static_cast<uint16_t>(i * 128),
                                             static_cast<uint16_t>(left >= 65536 ? 0 : left), 0, 0};
    }
    app.neSegmentCount = static_cast<uint16_t>(count);
    app.segmentCount = app.lastCodeSegment = count;
    app.neAlignShift = 9;
  }
  FreeHostBuffer(app, app.jumpMarkMemory);
  // The handlers reach the marks through this pointer, which is lent and not given away. Run must
  // set it back to null before it returns, or a later run would pass the vector's memory to
  // FreeHostBuffer.
  app.jumpMarkMemory = marks.data();

  bool stopped = false;
  const uint32_t segments = app.neSegmentCount < 300 ? app.neSegmentCount : 300;
  for (uint32_t s = 0; s < segments && !stopped; ++s) {
    number = s + 1;
    app.currentSegment = static_cast<int32_t>(s);
    // Marks and table candidates are cleared only in pass 0, so what it finds is still there when
    // pass 1 writes the lines.
    for (int pass = 0; pass < 2; ++pass) {
      app.passNumber = pass;
      // Bit 0 marks a data segment. It is not listed, but its end line is still recorded.
      if (app.neSegmentTable[s].flags & 1) {
        app.neSegmentEndLine[s] = app.lineCount;
        break;
      }
      if (pass == 0) {
        std::memset(marks.data(), 0, marks.size());
        std::memset(app.jumpTableCandidates16, 0, sizeof app.jumpTableCandidates16);
        std::memset(app.jumpTableCandidateState16, 0, sizeof app.jumpTableCandidateState16);
        app.jumpTableCandidateCount16 = 0;
      } else {
        // State 12 is the one that TableEntry and the cutting loop in ListSegmentSteps act on, so
        // from here on the candidates collected in pass 0 count as tables.
        for (int32_t c = 0; c < app.jumpTableCandidateCount16 && c < 100; ++c) app.jumpTableCandidateState16[c] = 12;
      }
      zeroRun = stringRun = longRun = tableJustEnded = false;
      previousStart = -1;
      for (TableState& t : tables) t = TableState();
      // Prefixes and reference flags left by the last item of the previous pass or segment would
      // otherwise be applied to the first item of this one.
      app.operandSizePrefix = app.addressSizePrefix = 0;
      app.lastBxValue = 0;
      app.dataLineFlag = 0;
      app.hasWordOperand = 0;
      app.directBranchFlag = app.directAddressFlag = app.indirectBranchFlag = app.indirectValueFlag = 0;
      app.stringRefImm8 = app.stringRefImm16 = app.stringRefImm32 = 0;
      app.menuRefImm8 = app.menuRefImm16 = app.menuRefImm32 = 0;
      app.dialogRefImm8 = app.dialogRefImm16 = app.dialogRefImm32 = 0;
      app.pendingMenuRefImm = app.pendingDialogRefImm = 0;
      app.markImportLine = app.markReferenceLine = app.markExportLine = 0;
      if (pass == 1) {
        Blank();
        Write(Format("//********************** Start of Code in Segment: %lu **************",
                     static_cast<unsigned long>(number)));
        Blank();
      }
      PlaceSegment(s);
      if (pass == 0) {
        // The records are read once: a segment whose chains were found
        // damaged in pass 0 is listed without them.
        ReadRecords(s);
        BuildIndex();
        if (!records.empty()) NameImports();
        app.neSegmentStartLine[s] = app.lineCount;
      }
      const bool listed = ListSegment();
      app.neSegmentEndLine[s] = app.lineCount;
      if (!listed) {
        stopped = true;
        break;
      }
      // Leaves the pass loop without setting stopped. A following segment that has bytes then
      // stops at its first step, because ListSegmentSteps makes the same test.
      if (app.lineCount + 200 >= app.maxLines) break;
    }
  }
  app.passNumber = 1;
  app.markReferenceLine = app.markImportLine = app.markExportLine = 0;
  // The closing block below writes 200 lines, so it is left out when they no longer fit.
  if (!stopped && app.lineCount + 200 > app.maxLines) stopped = true;
  if (!stopped) {
    for (int k = 0; k < 200; ++k) Write(" ");
    // Of the 200 lines just written, 100 stay in the count.
    app.lineCount -= 100;
  }
  // The marks belong to this model and go away with it.
  app.jumpMarkMemory = nullptr;
  return 1;
}

// Translates the table entry into a range of codeBuffer and clips it to the bytes read. With a
// sector of 0x10, a shift of 4 and code read from file offset 0x80, the segment starts at 0x100 in
// the file and at 0x80 in the buffer. A start outside the bytes read gives length 0, so the step
// loop has nothing to do.
bool Model::PlaceSegment(uint32_t s) {
  const NeSegmentEntry& e = app.neSegmentTable[s];
  fullLength = e.length == 0 ? 65536 : e.length;
  uint64_t start;
  if (app.rawBinary16) {
    start = uint64_t(e.sector) << app.neAlignShift;
  } else {
    // In an NE file sector 0 means that the segment has no bytes in the file.
    if (e.sector == 0) fullLength = 0;
    // A damaged shift puts the segment beyond any file.
    const uint64_t file = app.neAlignShift < 32 ? uint64_t(e.sector) << app.neAlignShift : UINT64_MAX;
    start = file >= app.codeFileOffset ? file - app.codeFileOffset : UINT64_MAX;
  }
  uint64_t n = fullLength;
  if (start >= bytesRead) {
    start = 0;
    n = 0;
  } else if (n > bytesRead - start) {
    n = bytesRead - start;
  }
  base = start;
  length = static_cast<uint32_t>(n);
  app.segmentBufferOffset = static_cast<uint32_t>(base);
  app.codeEndIndex = length;
  // An NE segment read whole: zeros after its bytes up to its minimum
  // allocation (0 for 64 KB).
  fillEnd = length;
  if (!app.rawBinary16 && length == fullLength) {
    fillEnd = std::max<uint32_t>(length, e.minAlloc == 0 ? 0x10000 : e.minAlloc);
  }
  return true;
}

// The records follow directly behind the segment's bytes: a count word, then 8 bytes for each.
// They are placed by fullLength and not by the clipped length.
void Model::ReadRecords(uint32_t s) {
  records.clear();
  if (app.rawBinary16 || !(app.neSegmentTable[s].flags & 0x100)) return;
  const uint64_t at = base + fullLength;
  if (at + 2 > bytesRead) return;
  const uint32_t count = Buf(at) | (Buf(at + 1) << 8);
  // Only records that were read whole are taken, so a count larger than the data ends the list
  // early.
  for (uint32_t k = 0; k < count && at + 2 + 8 * (k + 1) <= bytesRead; ++k) {
    const uint64_t r = at + 2 + 8 * k;
    Record rec;
    rec.type = Buf(r);
    rec.flags = Buf(r + 1);
    rec.offset = static_cast<uint16_t>(Buf(r + 2) | (Buf(r + 3) << 8));
    rec.target1 = static_cast<uint16_t>(Buf(r + 4) | (Buf(r + 5) << 8));
    rec.target2 = static_cast<uint16_t>(Buf(r + 6) | (Buf(r + 7) << 8));
    records.push_back(rec);
  }
}

// Without the additive bit a record patches a chain: the word at each place holds the offset of
// the next, and 0xFFFF ends it. With a record at 0x0010, the word 0x0040 there and 0xFFFF at
// 0x0040, both 0x0010 and 0x0040 point to that record. Where records overlap, the later one wins.
void Model::BuildIndex() {
  std::fill(index.begin(), index.end(), 0);
  for (uint32_t k = 0; k < records.size(); ++k) {
    const Record& r = records[k];
    // An additive record keeps a real value in the patched word, so following it as a link would
    // lead to unrelated offsets.
    if (r.flags > 3) {
      index[r.offset] = k + 1;
      continue;
    }
    uint32_t links = 0;
    for (uint32_t at = r.offset; at != 0xFFFF; at = WordAt(at)) {
      // A damaged chain can lead back into itself, and this limit ends the walk. All records are
      // then dropped. The index stays partly filled, which does no harm because its readers first
      // check that records is not empty.
      if (++links > 1500) {
        records.clear();
        return;
      }
      index[at] = k + 1;
    }
  }
}

// --- Imported names

bool UnsafeName(const char* name) {
  if (!*name || std::strpbrk(name, "\\/:") || std::strstr(name, "..")) return true;
  std::string stem;
  for (const char* p = name; *p && *p != '.'; ++p) stem += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  for (const char* device : {"CON", "AUX", "PRN", "NUL"}) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
         stem[3] <= '9';
}

// Reads entries of a length byte, the name and an ordinal word, up to a length of 0. The bytes 05
// "Hello" 07 00 put "Hello" into slot 7 and move on by 8. The entry count is shared by the
// caller's two tables, so both together stop at 2100.
void Model::ReadNameTable(const uint8_t* data, uint64_t size, uint64_t pos, uint32_t* entries) {
  while (*entries < 2100 && pos < size && data[pos] != 0) {
    const uint32_t n = data[pos];
    // An entry that runs past the data ends the table; entries before it are kept.
    if (pos + 1 + n + 2 > size) return;
    std::string name(reinterpret_cast<const char*>(data + pos + 1), n);
    name = name.c_str();  // a zero inside ends it
    const uint16_t ordinal = static_cast<uint16_t>(data[pos + 1 + n] | (data[pos + 2 + n] << 8));
    pos += 1 + n + 2;
    ++*entries;
    // The entry has been counted and passed over, but there is no slot for such an ordinal.
    if (ordinal >= 2100) continue;
    if (name.size() > 44) name.resize(44);
    // Decoding starts again from the full name, since the 44 characters kept above may cut an
    // encoded name in the middle. The result is then cut to 44 as well.
    if (!name.empty() && name[0] == '@' && app.demangleNames) {
      // The whole name is decoded (up to the 255 a length byte allows).
      std::string whole(reinterpret_cast<const char*>(data + pos - 2 - n), n);
      char out[kDemangledMax + 1];
      DemangleName(whole.c_str(), out);
      name = out;
      if (name.size() > 44) name.resize(44);
    }
    names.slots[ordinal] = name;
  }
}

// Fills the slots from one module file, looked for in the system directory first and then in the
// current one. The file argument starts with a backslash because it is appended directly to the
// folder. The flags are dropped even if loading fails, so the module held before has to be loaded
// again when next needed.
bool Model::LoadNames(const char* file) {
  names.Clear();
  char folder[512];
  std::unique_ptr<HostFile> f;
  if (app.host->GetSystemDir(folder, sizeof folder)) f = app.host->OpenFile((std::string(folder) + file).c_str(), FileMode::ReadOnly);
  if (!f && app.host->GetCurrentDir(folder, sizeof folder)) {
    f = app.host->OpenFile((std::string(folder) + file).c_str(), FileMode::ReadOnly);
  }
  if (!f) return false;
  std::vector<uint8_t> data(0x2FFFF);
  uint32_t got = 0;
  f->Seek(0);
  f->Read(data.data(), 0x2FFFF, &got);
  data.resize(got);
  // Gives -1 past the end of the data, which differs from any 16-bit value and makes the header
  // tests fail on a short file.
  auto u16 = [&](uint64_t at) { return at + 2 <= data.size() ? data[at] | (data[at + 1] << 8) : -1; };
  // The file must start with "MZ", and the offset at 0x3C must lead to an "NE" header that reaches
  // at least to its resident name table field.
  if (u16(0) != 0x5A4D) return false;
  const int ne = u16(0x3C);
  if (ne < 0 || u16(ne) != 0x454E || u16(ne + 0x26) < 0) return false;
  for (std::string& slot : names.slots) slot.clear();
  uint32_t entries = 0;
  const uint64_t resident = uint64_t(ne) + u16(ne + 0x26);
  ReadNameTable(data.data(), data.size(), resident, &entries);
  const int sizeField = u16(ne + 0x20);
  uint32_t offset = 0;
  if (uint64_t(ne) + 0x2C + 4 <= data.size()) {
    offset = data[ne + 0x2C] | (data[ne + 0x2D] << 8) | (data[ne + 0x2E] << 16) | (uint32_t(data[ne + 0x2F]) << 24);
  }
  // The non-resident table is given by an absolute file offset and may lie beyond the bytes
  // loaded, so it is read from the file again. An offset equal to the resident table's would only
  // repeat the same entries.
  if (offset != 0 && sizeField > 0 && offset != resident) {
    std::vector<uint8_t> table(sizeField);
    uint32_t n = 0;
    if (f->Seek(offset)) f->Read(table.data(), sizeField, &n);
    ReadNameTable(table.data(), n, 0, &entries);
  }
  return true;
}

// Makes the slots hold the names of this module and tells whether they do. System modules are
// matched by name, mostly by prefix, and fall back to "<module>.dll" if their file cannot be used.
// Because the slots hold one module at a time, records that alternate between modules load the
// files again. The caller must keep m below 26; NameImports passes 1 to 25.
bool Model::NamesReady(const char* module, uint32_t m) {
  struct Rule {
    const char* prefix;
    bool whole;
    const char* file;
    bool NameCache::*flag;
  };
  static const Rule kRules[] = {{"KERNEL", false, "\\krnl386.exe", &NameCache::kernel},
                                {"GDI", false, "\\gdi.exe", &NameCache::gdi},
                                {"USER", false, "\\user.exe", &NameCache::user},
                                {"KEYBOARD", true, "\\keyboard.drv", &NameCache::keyboard}};
  for (const Rule& r : kRules) {
    const bool applies = r.whole ? std::strcmp(module, r.prefix) == 0 : std::strncmp(module, r.prefix, std::strlen(r.prefix)) == 0;
    if (!applies) continue;
    if (!(names.*r.flag) && !names.unreadable.count(r.file)) {
      const bool loaded = LoadNames(r.file);
      names.*r.flag = loaded;
      if (!loaded) names.unreadable.insert(r.file);
    }
    if (names.*r.flag) return true;
  }
  const std::string key = "module " + std::to_string(m);
  if (!names.module[m] && !names.unreadable.count(key) && !UnsafeName(module)) {
    const bool loaded = LoadNames(("\\" + std::string(module) + ".dll").c_str());
    names.module[m] = loaded;
    if (!loaded) names.unreadable.insert(key);
  }
  return names.module[m];
}

// Builds the import lists of the modules from the segment's records, giving names such as
// "GDI.TextOut" or, without a known name, "GDI.Ord{0021h}". ImportName later finds an entry by its
// hint, which is the record's target2.
void Model::NameImports() {
  for (const Record& r : records) {
    if ((r.type != 2 && r.type != 3 && r.type != 5) || (r.flags != 1 && r.flags != 2 && r.flags != 5)) continue;
    const uint32_t modules = app.importModuleCount < 25 ? app.importModuleCount : 25;
    if (r.target1 == 0 || r.target1 > modules) continue;
    ImportModuleRecord& mod = app.importModules[r.target1 - 1];
    // The entry is written into the slot behind the last one counted and is counted at the end
    // only if its name is new. A duplicate is simply overwritten by the next record.
    ImportFunctionRecord& fn = mod.functions[mod.functionCount];
    fn.hint = r.target2;
    fn.slotAddress = 0;
    fn.slotValue = 0;
    const std::string module = mod.name;
    std::string function;
    if (r.flags == 2) {
      // An import by name: the name the imported-names table holds there.
      const uint64_t table = uint64_t(app.newHeaderOffset & 0xFFFF) + (app.neHeader[0x2A] | (app.neHeader[0x2B] << 8));
      uint8_t raw[256] = {};
      uint32_t got = 0;
      if (app.inputFile->Seek(table + r.target2)) app.inputFile->Read(raw, sizeof raw, &got);
      if (got > 0 && raw[0] != 0) {
        // The length byte may promise more than the read delivered: with 12 promised and 9 bytes
        // read, 8 characters are taken.
        const uint32_t n = raw[0] < got ? raw[0] : got - 1;
        function.assign(reinterpret_cast<const char*>(raw + 1), n);
        function = function.c_str();
      }
    }
    if (function.empty()) {
      if (NamesReady(module.c_str(), r.target1) && r.target2 < 2100) {
        std::string& slot = names.slots[r.target2];
        // The substitute is stored in the slot, so the ordinal gives the same text while these
        // names stay loaded.
        if (slot.empty()) slot = Format("Ord{%04Xh}", r.target2);
        function = slot;
      } else {
        function = Format("Ord{%04Xh}", r.target2);
      }
    }
    std::snprintf(fn.name, sizeof fn.name, "%s.%s", module.c_str(), function.c_str());
    bool known = false;
    for (uint32_t k = 0; k < mod.functionCount; ++k) known = known || std::strcmp(mod.functions[k].name, fn.name) == 0;
    // The count stops at 799, so the slot at index 799 is then written again and again without
    // becoming part of the list.
    if (!known && mod.functionCount < 799) ++mod.functionCount;
  }
}

// --- The step loop

bool Model::ListSegment() {
  // The handlers see the segment's bytes and zeros after them.
  const uint32_t bufferSize = app.codeBufferSize;
  // Lowering the size for the time of the listing keeps handlers from decoding bytes of the next
  // segment or this segment's relocation table. It is put back whether or not the listing was
  // stopped.
  app.codeBufferSize = static_cast<uint32_t>(std::min<uint64_t>(bufferSize, base + length));
  const bool listed = ListSegmentSteps();
  app.codeBufferSize = bufferSize;
  return listed;
}

// One turn of the outer loop makes one item. The inner loop collects its prefixes and ends when a
// rule or handler has set last, the index of the item's final byte. The part after it may shorten
// the item, then writes it and clears its flags. Returns false when the lines run out or a write
// fails.
bool Model::ListSegmentSteps() {
  uint32_t i = 0;
  while (i < length) {
    if (app.lineCount + 200 >= app.maxLines) return false;
    app.segmentOverrideText[0] = '\0';
    app.segmentPrefixTaken = 0;
    app.dataLineFlag = 0;
    const uint32_t stepStart = i;
    int32_t last = 0;
    for (;;) {
      if (!app.lastWriteOk) return false;
      const uint8_t op = At(i);
      app.opcodeByte = op;
      app.byteSourceFlag = app.wordSourceFlag = 0;
      // A byte other than zero ends the padding, so zeros after it are judged afresh.
      if (op != 0) zeroRun = false;
      app.instructionAddress = Off(i);
      // The order matters: a relocated word is certain, a table is known from its candidate, and a
      // text is a guess. Prefix bytes come back through this test too, so one of these can also
      // begin right after a prefix.
      if (RelocatedWord(i, &last) || TableEntry(i, &last) || (app.isNeFile && TextItem(i, &last))) break;
      if (op == 0x26 || op == 0x2E || op == 0x36 || op == 0x3E || op == 0x64 || op == 0x65) {
        const uint8_t b1 = At(i + 1), b2 = At(i + 2);
        // A segment prefix in front of an opcode that has no use for it is listed as a byte. In 26
        // 90 the next byte is a plain nop, so the line is "BYTE 026h"; in 26 8B 07 the prefix is
        // kept and "es:" goes into the operand.
        const bool data = (b1 == 0 && b2 == 0) || InRange(b1, 0x04, 0x07) || InRange(b1, 0x0C, 0x0E) ||
                          InRange(b1, 0x14, 0x17) || InRange(b1, 0x1C, 0x1F) || InRange(b1, 0x24, 0x27) ||
                          InRange(b1, 0x2C, 0x2F) || InRange(b1, 0x34, 0x37) || InRange(b1, 0x3C, 0x3F) ||
                          InRange(b1, 0x40, 0x61) || b1 == 0x64 || b1 == 0x65 || b1 == 0x68 || b1 == 0x6A ||
                          b1 == 0x6C || b1 == 0x6D || InRange(b1, 0x70, 0x7F) || InRange(b1, 0x90, 0x9F) ||
                          InRange(b1, 0xA8, 0xAB) || InRange(b1, 0xAE, 0xBF);
        if (data) {
          Text(Format("BYTE 0%02xh", op));
          app.dataLineFlag = 1;
          last = static_cast<int32_t>(i);
          break;
        }
        const char* texts[] = {"es:", "cs:", "ss:", "ds:", "fs:", "gs:"};
        const int k = op == 0x26 ? 0 : op == 0x2E ? 1 : op == 0x36 ? 2 : op == 0x3E ? 3 : op == 0x64 ? 4 : 5;
        std::strcpy(app.segmentOverrideText, texts[k]);
        app.segmentPrefixTaken = 1;
        ++i;
        continue;
      }
      if (op == 0x66 || op == 0x67) {
        // Of two equal size prefixes the first is listed as a byte, and the second starts the next
        // item.
        if (At(i + 1) == op) {
          Text(Format("BYTE %02xh", op));
          last = static_cast<int32_t>(i);
          break;
        }
        (op == 0x66 ? app.operandSizePrefix : app.addressSizePrefix) = 1;
        ++i;
        continue;
      }
      if (op == 0x00) {
        if (!ZeroRule(i, &last)) last = HandleOp00Use16(app, op, static_cast<int32_t>(i));
        break;
      }
      if (op == 0xFF) {
        // Two bytes of FF are taken as filler; a single one is a real opcode group.
        if (At(i + 1) == 0xFF) {
          Run(i, 0xFF, &last);
        } else {
          last = HandleOpFFUse16(app, op, static_cast<int32_t>(i));
        }
        break;
      }
      last = Use16DispatchTable()[op](app, op, static_cast<int32_t>(i));
      // Control does not run on past a return or an unconditional jump. Zeros behind it are
      // therefore treated as padding, and blank lines set it off from what follows.
      if (op == 0xC2 || op == 0xC3 || op == 0xCA || op == 0xCB || op == 0xCF || op == 0xE9 || op == 0xEA || op == 0xEB) {
        app.dataLineFlag = 1;
        zeroRun = true;
      }
      break;
    }

    // After the item.
    const uint32_t opIndex = i;
    const uint32_t A = app.instructionAddress;
    // The next step starts at last + 1, so this guarantees that the loop moves forward whatever a
    // handler returns.
    if (static_cast<uint32_t>(last) < opIndex) last = static_cast<int32_t>(opIndex);
    for (int32_t c = 0; c < app.jumpTableCandidateCount16 && c < 100; ++c) {
      const uint32_t candidate = app.jumpTableCandidates16[c];
      if (app.jumpTableCandidateState16[c] != 12) continue;
      // An item that runs over the start of a jump table is cut before it. With A at 0x0100, five
      // bytes and a candidate at 0x0103, three bytes are listed and the next item begins at
      // 0x0103. Each cut narrows the range for the candidates after it, so the lowest one decides
      // in the end.
      if (candidate > A && candidate <= A + (uint32_t(last) - opIndex)) {
        Blank();
        std::string text = "BYTE ";
        for (uint32_t k = 0; k < candidate - A; ++k) text += Format(k + 1 < candidate - A ? "0%02Xh, " : "0%02Xh", At(opIndex + k));
        if (text.size() > 80) text.resize(80);
        Text(text);
        last = static_cast<int32_t>(opIndex + (candidate - A) - 1);
        app.dataLineFlag = 1;
        // The item's references are cut off with its operand.
        app.hasWordOperand = 0;
        app.stringRefImm8 = app.stringRefImm16 = app.menuRefImm8 = app.menuRefImm16 = 0;
        app.dialogRefImm8 = app.dialogRefImm16 = 0;
        app.markImportLine = app.markReferenceLine = app.markExportLine = 0;
      }
    }
    previousStart = A;
    // The item begins at its first prefix byte: the entry may lie at any
    // byte after that one.
    // The item is cut before the program entry (until its banner is
    // written) and before every entry of the entry table in this segment.
    const uint32_t S = Off(stepStart);
    if (app.isNeFile) {
      const uint32_t L = S + (uint32_t(last) - stepStart);
      // UINT32_MAX stands for no cut. The lowest entry inside the item is wanted, since a later
      // one will be met by a following item.
      uint32_t cut = UINT32_MAX;
      if (!app.entryLineFound && number == app.neEntrySegment[0] && app.neEntryOffset[0] > S &&
          app.neEntryOffset[0] <= L) {
        cut = app.neEntryOffset[0];
      }
      if (app.hasExports) {
        const uint32_t lastOrdinal = app.maxExportOrdinal < kMaxEntrySlots ? app.maxExportOrdinal : kMaxEntrySlots - 1;
        for (uint32_t k = 0; k <= lastOrdinal; ++k) {
          const uint32_t o = app.neEntryOffset[k];
          if (app.neEntrySegment[k] == number && o > S && o <= L && o < cut) cut = o;
        }
      }
      if (cut != UINT32_MAX) {
        std::string text = "BYTE ";
        // With S at 0x0200 and an entry at 0x0202, two bytes are listed and last moves to the
        // second, so the entry gets its own line.
        for (uint32_t k = 0; k < cut - S; ++k) text += Format("%02X ", At(stepStart + k));
        Text(text);
        last = static_cast<int32_t>(stepStart + (cut - S) - 1);
        app.dataLineFlag = 0;
        app.markImportLine = app.markReferenceLine = app.markExportLine = 0;
        app.stringRefImm16 = 0;
        app.hasWordOperand = 0;
        app.stringRefImm8 = app.menuRefImm8 = app.menuRefImm16 = app.dialogRefImm8 = app.dialogRefImm16 = 0;
      }
    }
    if (app.passNumber == 1 && app.isNeFile && S == app.neEntryOffset[0] && number == app.neEntrySegment[0]) {
      Blank();
      app.entryLineFound = 1;
      // Taken after the blank line, so it is the number of the banner line itself.
      app.entryLine = app.lineCount;
      Write("//******************** Program Entry Point ********");
    }
    const uint32_t prefixes = opIndex - stepStart;
    // A was taken at the opcode. For 26 8B 07 at 0x0010 it is 0x0011, and one prefix brings the
    // printed address back to 0x0010.
    app.instructionAddress = (A - prefixes) & 0xFFFF;
    app.segmentPrefixTaken = 0;
    // A lock, repnz or repz line leaves the size prefixes before it to the
    // instruction after it.
    const uint8_t op = At(opIndex);
    if (!(static_cast<uint32_t>(last) == opIndex && (op == 0xF0 || op == 0xF2 || op == 0xF3))) {
      app.operandSizePrefix = app.addressSizePrefix = 0;
    }
    // An item past the segment's bytes and its fill: the bytes up to the end.
    if (static_cast<uint32_t>(last) >= length && static_cast<uint32_t>(last) >= fillEnd) {
      std::string text = "BYTE ";
      for (uint32_t k = stepStart; k < length; ++k) text += Format(k + 1 < length ? "0%02Xh, " : "0%02Xh", At(k));
      if (text.size() > 80) text.resize(80);
      Text(text);
      last = static_cast<int32_t>(length - 1);
      app.dataLineFlag = 0;
      app.hasWordOperand = 0;
      app.stringRefImm8 = app.stringRefImm16 = app.menuRefImm8 = app.menuRefImm16 = 0;
      app.dialogRefImm8 = app.dialogRefImm16 = 0;
      app.markImportLine = app.markReferenceLine = app.markExportLine = 0;
    }
    if (app.passNumber == 1) {
      // The notes come first because they write their lines above the instruction and may also
      // rewrite its text.
      Notes(opIndex, static_cast<uint32_t>(last));
      if (app.workFile) {
        ExportLines();
        // The address part takes 11 columns for segments up to four digits, and 11 bytes in hex
        // take 22, which gives the 33 padded to below. The instruction text thus starts after 34
        // columns, where Notes draws its "|".
        std::string line = Format(":%04lu.%04X ", static_cast<unsigned long>(number), app.instructionAddress);
        for (uint32_t k = stepStart; k <= static_cast<uint32_t>(last); ++k) line += Format("%02X", At(k));
        while (line.size() < 33) line += ' ';
        line += ' ';
        line += std::string(app.instructionText).substr(0, 80);
        Write(line);
        if (app.dataLineFlag) {
          Blank();
          Blank();
        }
      }
    }
    // References belong to one item only; any left over would be reported again for the next.
    app.markImportLine = 0;
    app.directBranchFlag = app.directAddressFlag = app.indirectBranchFlag = app.indirectValueFlag = 0;
    app.stringRefImm8 = app.stringRefImm16 = app.stringRefImm32 = 0;
    app.menuRefImm8 = app.menuRefImm16 = app.menuRefImm32 = 0;
    app.dialogRefImm8 = app.dialogRefImm16 = app.dialogRefImm32 = 0;
    i = static_cast<uint32_t>(last) + 1;
  }
  return app.lastWriteOk != 0;
}

const ImportModuleRecord* Model::Module(const Record& r) const {
  const uint32_t modules = app.importModuleCount < 25 ? app.importModuleCount : 25;
  if (r.target1 == 0 || r.target1 > modules) return nullptr;
  return &app.importModules[r.target1 - 1];
}

// The first entry with this hint wins. An import that NameImports did not keep still gets a
// readable name from its ordinal.
std::string Model::ImportName(const ImportModuleRecord& m, uint16_t ordinal) const {
  for (uint32_t k = 0; k < m.functionCount && k < kMaxImportFunctions; ++k) {
    if (m.functions[k].hint == ordinal) return m.functions[k].name;
  }
  return Format("%s.Ord{%04Xh}", m.name, ordinal);
}

// Lists a word as data when an item would start exactly at a place patched with an import. The
// operand of an instruction lies behind its opcode, so it is not met here and is left to Annotate.
bool Model::RelocatedWord(uint32_t i, int32_t* last) {
  if (records.empty()) return false;
  const uint32_t k = index[Off(i)];
  if (k == 0 || k > records.size()) return false;
  const Record& r = records[k - 1];
  if (r.flags != 1 || (r.type != 5 && r.type != 2)) return false;
  const ImportModuleRecord* m = Module(r);
  if (!m) return false;
  const std::string name = ImportName(*m, r.target2);
  Text((r.type == 5 ? "dw OFFSET ADDR of " : "dw SEG ADDR of ") + name);
  app.markImportLine = 1;
  *last = static_cast<int32_t>(i + 1);
  return true;
}

// Lists the words of jump tables. A table at 0x0120 holding 0140 and 0160 opens at 0x0120 and
// marks 0x0140 and then 0x0160 as targets. If the words run on as far as 0x0140, the mark there
// ends the table. Returning false leaves the byte to the rules that follow.
bool Model::TableEntry(uint32_t i, int32_t* last) {
  const int32_t count = app.jumpTableCandidateCount16 < 100 ? app.jumpTableCandidateCount16 : 100;
  const uint16_t A = Off(i);
  const uint16_t w = WordAt(i), w2 = WordAt(i + 2);
  for (int32_t c = 0; c < count; ++c) {
    TableState& t = tables[c];
    const uint16_t candidate = app.jumpTableCandidates16[c];
    if (candidate != 0 && candidate == A && app.jumpTableCandidateState16[c] == 12) {
      Blank();
      Text(Format("WORD %04X", w));
      marks[w] |= 1;
      t.open = true;
      t.limit = A;
      t.below = t.above = false;
      *last = static_cast<int32_t>(i + 1);
      return true;
    }
    if (!t.open) continue;
    // Closed first and opened again only after the word has passed all tests, so no way out leaves
    // an ended table open.
    t.open = false;
    // An earlier entry jumps to this address, so code begins here.
    bool ends = (marks[A] & 1) != 0;
    if (!ends && !t.below && !t.above) {
      if (w == t.limit) {
        ends = true;
      } else if (w < t.limit) {
        t.below = true;
      } else {
        t.above = true;
      }
    }
    const uint8_t lo = w & 0xFF, hi = w >> 8, lo2 = w2 & 0xFF, hi2 = w2 >> 8;
    if (!ends) {
      // These patterns are typical starts of functions, such as inc bp and push bp followed by a
      // mov, also behind a zero byte. A word that is 0, lies below the code or lies beyond the
      // segment cannot be a target either.
      ends = (w == 0x5545 && w2 > t.limit) || (w == 0x4500 && hi2 == 0x8B) ||
             (lo == 0 && InRange(hi, 0x50, 0x5F) && InRange(lo2, 0x50, 0x5F) && InRange(hi2, 0x80, 0x8F)) ||
             (InRange(lo, 0x50, 0x5F) && InRange(hi, 0x50, 0x5F) && InRange(hi2, 0x80, 0x8F)) || w == 0 ||
             w < app.codeRva || w - app.codeRva > fullLength;
    }
    if (ends) {
      Blank();
      zeroRun = true;
      tableJustEnded = true;
      for (TableState& other : tables) other.open = false;
      return false;
    }
    Text(Format("WORD %04X", w));
    marks[w] |= 1;
    t.open = true;
    *last = static_cast<int32_t>(i + 1);
    return true;
  }
  for (TableState& other : tables) other.open = false;
  return false;
}

bool TextCharacter(uint8_t b) {
  // The test for 0 is needed because strchr also finds the terminator of the set.
  return std::strchr("_:\\-%)(+=. &#'\n", b) != nullptr && b != 0 ? true
         : (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || (b >= 0x61 && b <= 0x7C);
}

// Guesses whether a zero-terminated text starts or goes on here. It needs a reason for a text to
// start, such as a reference, a zero or a return before it, and then enough readable characters.
// Long texts are listed ten bytes at a time.
bool Model::TextItem(uint32_t i, int32_t* last) {
  const uint16_t A = Off(i);
  uint8_t window[39];
  for (uint32_t k = 0; k < 39; ++k) window[k] = At(i + k);
  // Stays 39 when no zero is in view, which counts as a long text.
  uint32_t zero = 39;
  for (uint32_t k = 0; k < 39; ++k) {
    if (window[k] == 0) {
      zero = k;
      break;
    }
  }
  const uint8_t current = window[0];
  const bool referenced = (marks[A] & 2) != 0;
  const bool behind = i > 2;
  const uint8_t p1 = behind ? At(i - 1) : 0;
  auto startedBack = [&](uint32_t back) { return i >= back && previousStart == Off(i - back); };
  auto noText = [&]() {
    stringRun = false;
    tableJustEnded = false;
    return false;
  };
  // An exported entry and the program entry are code: no text there.
  bool atEntry = number == app.neEntrySegment[0] && A == app.neEntryOffset[0];
  if (app.hasExports) {
    const uint32_t lastOrdinal = app.maxExportOrdinal < kMaxEntrySlots ? app.maxExportOrdinal : kMaxEntrySlots - 1;
    for (uint32_t k = 0; k <= lastOrdinal; ++k) {
      atEntry = atEntry || (app.neEntrySegment[k] == number && app.neEntryOffset[k] == A);
    }
  }
  if (atEntry) {
    // A text still being listed in pieces ends at an entry, or its next piece would cover the
    // code.
    longRun = false;
    return noText();
  }
  // A text as DB items give it: runs of characters in quotes, control
  // bytes as "0Ah" between them.
  auto db = [&](uint32_t n, bool zero) {
    std::string text = "DB ";
    std::string run;
    std::vector<std::string> parts;
    for (uint32_t k = 0; k < n; ++k) {
      if (window[k] >= 0x20) {
        run += static_cast<char>(window[k]);
        continue;
      }
      if (!run.empty()) parts.push_back("\"" + run + "\"");
      run.clear();
      parts.push_back(Format("%02Xh", window[k]));
    }
    if (!run.empty() || parts.empty()) parts.push_back("\"" + run + "\"");
    if (zero) parts.push_back("0");
    for (size_t k = 0; k < parts.size(); ++k) text += (k ? "," : "") + parts[k];
    Text(text);
  };
  auto piece = [&]() {
    db(10, false);
    *last = static_cast<int32_t>(i + 9);
    return true;
  };
  auto end = [&]() {
    db(zero, true);
    uint32_t l = i + zero;
    // The zero may be one that At supplies past the segment, and the item must not reach beyond
    // the last real byte.
    if (l >= length) l = length - 1;
    *last = static_cast<int32_t>(l);
    app.dataLineFlag = 1;
    zeroRun = stringRun = true;
    return true;
  };
  const bool test = current == 0 || referenced || tableJustEnded || (behind && p1 == 0) ||
                    (behind && (p1 == 0xC3 || p1 == 0xCB) && startedBack(1));
  if (test) {
    // If the item before was three to five bytes long, it was probably an instruction, and what
    // looks like text is more code. A three-byte far return is the exception, and inside a run of
    // texts the test is skipped.
    if (!stringRun && ((startedBack(3) && At(i - 3) != 0xCA) || startedBack(4) || startedBack(5))) return noText();
    uint32_t count = 0;
    bool terminated = false;
    for (uint32_t k = 0; k < 10; ++k) {
      const uint8_t b = window[k];
      if (b == 0 && k >= 1) {
        terminated = true;
        break;
      }
      // A referenced text may hold any byte but zero. Without a reference, one unusual character
      // among the first ten rules the text out.
      if ((b != 0 && referenced) || (b == 0 && k == 0) || TextCharacter(b)) {
        ++count;
      } else {
        return noText();
      }
    }
    if (current == 0) {
      // The count takes in the zero itself, so 00 with five characters behind it reaches 6. The
      // zero is listed alone so that a text can begin at the next byte.
      if (count >= 6 || (window[1] == '.' && count >= 4) || (window[1] == '&' && count >= 5) || stringRun) {
        Text("BYTE 0");
        *last = static_cast<int32_t>(i);
        zeroRun = true;
        return true;
      }
      zeroRun = true;
      return noText();
    }
    // The better the evidence, the fewer characters are needed: six without any, four after a
    // return or with a leading dot, three directly after another text.
    if (referenced || count >= 6 || (behind && (p1 == 0xCB || p1 == 0xC3) && count >= 4) || (stringRun && count >= 3) ||
        (current == '.' && count >= 4)) {
      tableJustEnded = false;
      if (zero > 10) {
        longRun = true;
        return piece();
      }
      if (!terminated && window[10] != 0) return noText();
      return end();
    }
  }
  // Continues a text begun earlier without testing its characters again. A text of 25 characters
  // gives pieces of 10 and 10, then the last 5 with the zero.
  if (!longRun) return noText();
  stringRun = false;
  if (zero > 10) return piece();
  longRun = false;
  return end();
}

// Lists up to ten equal bytes as one item and stops at the segment's end, so the fill behind it is
// not listed. This overload is unrelated to the Run that drives the listing.
void Model::Run(uint32_t i, uint8_t value, int32_t* last) {
  uint32_t n = 1;
  bool endsBlock = false;
  for (uint32_t k = 1; k <= 9; ++k) {
    if (i + k >= length || At(i + k) != value) {
      endsBlock = true;
      break;
    }
    ++n;
  }
  // Past the segment's end the byte at i + 11 reads 0.
  if (n == 10) endsBlock = At(i + 11) != value;
  if (value == 0) {
    Text(n == 1 ? "BYTE 0" : n == 2 ? "BYTE 2 DUP(0)" : Format("BYTE %2d DUP(0)", n));
  } else {
    Text(Format("BYTE %2d DUP(0ffh)", n));
  }
  if (endsBlock) app.dataLineFlag = 1;
  *last = static_cast<int32_t>(i + n - 1);
}

// Decides whether a zero byte is padding or the start of an add instruction; false leaves it to
// the opcode handler. The rules run from the special cases to the general one, so their order
// matters.
bool Model::ZeroRule(uint32_t i, int32_t* last) {
  const uint8_t b1 = At(i + 1), b2 = At(i + 2), b3 = At(i + 3);
  auto zero = [&](const char* text, uint32_t n) {
    Text(text);
    app.dataLineFlag = 1;
    *last = static_cast<int32_t>(i + n - 1);
    return true;
  };
  // The byte before the program entry is listed alone, or an instruction starting here would
  // swallow the entry.
  if (((Off(i) + 1) & 0xFFFF) == app.neEntryOffset[0] && number == app.neEntrySegment[0]) return zero("BYTE 0", 1);
  // A pending size prefix means that an instruction is being decoded, so the zero is its opcode.
  if (app.operandSizePrefix || app.addressSizePrefix) {
    zeroRun = false;
    return false;
  }
  if (i > 2 && At(i - 1) == 0xFF && At(i - 2) == 0xFF) return zero("BYTE 0", 1);
  if (i > 2 && At(i - 1) == 0 && b1 == 0x8C) return zero("BYTE 0", 1);
  if (zeroRun && b1 != 0) return zero("BYTE 0", 1);
  // After a return, the bytes 00 00 55 8B EC give "BYTE 2 DUP(0)", and the function starts as an
  // item of its own.
  if (zeroRun && b1 == 0 && b2 != 0) return zero("BYTE 2 DUP(0)", 2);
  if (b1 != 0 || b2 != 0) zeroRun = false;
  // 55 8B EC is push bp and mov bp,sp; 8C D8 is mov ax,ds. Both are common function starts, so the
  // zero before them is taken as filler even outside a run of padding.
  if ((b1 == 0x55 && b2 == 0x8B && b3 == 0xEC) || (b1 == 0x8C && b2 == 0xD8)) return zero("BYTE 0", 1);
  if ((b1 == 0 && b2 == 0) || zeroRun) {
    Run(i, 0, last);
    zeroRun = true;
    return true;
  }
  zeroRun = false;
  return false;
}

// --- Annotations and notes

void Model::Annotate(uint32_t opIndex, uint32_t last) {
  const uint32_t start = static_cast<uint32_t>(previousStart);
  const uint32_t lastOffset = start + (last - opIndex);
  const Record* r = nullptr;
  bool wordForm = false;
  auto recordAt = [&](uint32_t offset) -> const Record* {
    if (offset > 0xFFFF || index[offset] == 0 || index[offset] > records.size()) return nullptr;
    return &records[index[offset] - 1];
  };
  if ((r = recordAt(start + 1))) {
    wordForm = true;
  } else if (start + 3 <= lastOffset && (r = recordAt(start + 3))) {
  } else if (start + 4 <= lastOffset && (r = recordAt(start + 4))) {
  } else {
    return;
  }
  // Here the patched word is a whole value by itself and not the segment half of a far pointer.
  if (At(opIndex) == 0xC7 || At(opIndex) == 0xBF) wordForm = true;
  std::string text = app.instructionText;
  // Takes n characters off the end of the text and puts the target there: 9 for a far pointer and
  // 4 for a single word. This relies on the handlers ending their text with an operand of that
  // width.
  auto cut = [&](size_t n, const std::string& tail) {
    text.resize(text.size() > n ? text.size() - n : 0);
    Text(text + tail);
  };
  const bool import = r->flags == 1 || r->flags == 2 || r->flags == 5;
  const ImportModuleRecord* m = import ? Module(*r) : nullptr;
  if (import && !m) return;
  const uint16_t t1 = r->target1, t2 = r->target2;
  if (r->type == 3) {
    if (import) {
      cut(9, ImportName(*m, t2));
      app.markImportLine = 1;
    } else if (r->flags == 0) {
      // Target 0xFF means a movable segment: target2 is then an ordinal, and the entry table gives
      // the actual segment and offset.
      if (t1 == 0xFF) {
        if (t2 >= kMaxEntrySlots) return;
        cut(9, Format("%04d.%04Xh", app.neEntrySegment[t2], app.neEntryOffset[t2]));
      } else {
        cut(9, Format("%04d.%04Xh", t1, t2));
      }
      app.markImportLine = 0;
    }
  } else if (r->type == 5) {
    if (import) {
      cut(4, "OFFSET ADDR of " + ImportName(*m, t2));
      app.markImportLine = 1;
    } else if (r->flags == 0) {
      cut(4, Format("WORD_VALUE_AT_ADDRESS %04d.%04Xh", t1, t2));
      app.markImportLine = 0;
    }
  } else if (r->type == 2) {
    if (import) {
      cut(4, "SEGMENT ADDR of " + ImportName(*m, t2));
      app.markImportLine = 1;
    } else if (r->flags == 0) {
      if (t1 == 0xFF) {
        if (t2 >= kMaxEntrySlots) return;
        cut(4, Format("SEG ADDR of Segment %04d", app.neEntrySegment[t2]));
      } else if (wordForm) {
        cut(4, Format("SEG ADDR of Segment %04lu", static_cast<unsigned long>(t1)));
      } else {
        // The offset word comes right before the segment word.
        const uint16_t offset = static_cast<uint16_t>(At(last - 3) | (At(last - 2) << 8));
        cut(9, Format("%04d.%04X", t1, offset));
      }
      app.markImportLine = 0;
    }
  }
}

// Turns a 1-based segment and an offset into a position in codeBuffer and the end of that
// segment's data. Returns false for offsets beyond the data and for data that lies before the part
// of the file that was loaded.
bool Model::DataPosition(uint32_t segment, uint32_t v, uint64_t* pos, uint64_t* end) const {
  if (segment == 0 || segment > kMaxSections) return false;
  const SectionRecord& d = app.sectionTable[segment - 1];
  // A .COM program's offsets start at 100h.
  const uint32_t within = app.dosStyleFile && v >= 256 ? v - 256 : v;
  if (within >= d.rawSize || d.rawOffset < app.codeFileOffset) return false;
  *pos = uint64_t(d.rawOffset) - app.codeFileOffset + within;
  *end = uint64_t(d.rawOffset) - app.codeFileOffset + d.rawSize;
  return true;
}

// Compares the whole zero-terminated text at that place with the name, ignoring case; a mere
// prefix does not match.
bool Model::TextOfName(uint32_t segment, uint32_t v, const char* name) const {
  // An empty name (a damaged resource) names no text.
  uint64_t pos, end;
  if (!*name || !DataPosition(segment, v, &pos, &end)) return false;
  std::string text;
  for (uint64_t p = pos; p < end && p < bytesRead && Buf(p) != 0; ++p) text += static_cast<char>(Buf(p));
  if (text.size() != std::strlen(name)) return false;
  for (size_t k = 0; k < text.size(); ++k) {
    if (std::toupper(static_cast<unsigned char>(text[k])) != std::toupper(static_cast<unsigned char>(name[k]))) return false;
  }
  return true;
}

// Collects the readable text at pos, up to 391 characters. The text starts with a quote that is
// part of the returned size, so "Open" gives 5; 0 means no text.
uint32_t Model::StringText(uint64_t pos, uint64_t end, std::string* text) const {
  auto inRange = [](uint8_t c) { return c >= 0x20 && c <= 0x7D; };
  const bool dos = app.dosStyleFile != 0;
  if (pos >= end || !inRange(Buf(pos))) return 0;
  // A readable byte just before means that pos points into the middle of a text. In DOS programs
  // "$" ends a text, so a new one may follow it directly.
  if (pos != 0 && inRange(Buf(pos - 1)) && !(dos && Buf(pos - 1) == '$')) return 0;
  *text = "\"";
  for (uint64_t p = pos; p < end && text->size() - 1 < 391; ++p) {
    const uint8_t c = Buf(p);
    if (!inRange(c) || (dos && c == '$')) break;
    *text += static_cast<char>(c);
  }
  return static_cast<uint32_t>(text->size());
}

// Stores the first piece in the string pool and writes the whole text as notes. A blank at T[35]
// makes cut 36, so the first line gets 35 characters. Callers check poolRoom before each call, as
// nothing is checked here; one entry takes at most 46 characters, two quotes and a zero, 49 bytes.
void Model::StringNote(bool code, uint32_t segment, const std::string& t, bool* any) {
  // First piece: cut after the first blank from T[30] to T[46], or after
  // T[46]; a T that ends first is not cut.
  size_t cut = t.size();
  if (t.size() > 30) {
    cut = 47;
    for (size_t j = 30; j <= 46; ++j) {
      if (j >= t.size()) {
        cut = t.size();
        break;
      }
      if (t[j] == ' ') {
        cut = j + 1;
        break;
      }
    }
    if (cut > t.size()) cut = t.size();
  }
  const std::string first = t.substr(1, cut - 1);
  const std::string pooled = "\"" + first + "\"";
  std::memcpy(app.stringRefText + app.stringRefBytes, pooled.c_str(), pooled.size() + 1);
  app.stringRefOffsets[app.stringRefCount++] = app.stringRefBytes;
  app.stringRefBytes += static_cast<uint32_t>(pooled.size() + 1);
  if (!*any) Blank();
  *any = true;
  app.markReferenceLine = 1;
  Write(Format(code ? "* Possible StringData Ref from Code Seg %03d ->\"%s\"" : "* Possible StringData Ref from Data Seg %03d ->\"%s\"",
               segment, first.c_str()));
  size_t at = cut;
  while (at < t.size()) {
    std::string piece;
    while (at < t.size()) {
      piece += t[at++];
      // Following lines break after a blank once they have 30 characters, or at 46 without one.
      // Every turn takes at least one character, so the loop ends.
      if ((piece.size() >= 30 && piece.back() == ' ') || piece.size() == 46) break;
    }
    app.markReferenceLine = 1;
    Write(std::string(44, ' ') + "->\"" + piece + "\"");
  }
}

// Writes what the operand may refer to above the instruction: menus, dialogs, controls and texts.
// The operand is taken from the last byte or word of the item, so the item's final extent must be
// settled before. Annotate goes first, because an import it finds rules out a text reference.
void Model::Notes(uint32_t opIndex, uint32_t last) {
  if (app.hasWordOperand && !records.empty()) {
    app.hasWordOperand = 0;
    Annotate(opIndex, last);
  }
  if (!app.annotateReferences || last == 0) return;
  const uint8_t lastByte = At(last);
  const uint16_t lastWord = static_cast<uint16_t>(At(last - 1) | (lastByte << 8));
  // Element 0 of neDataSegments is the count and the segment numbers follow it, hence the k + 1
  // below.
  const uint32_t dataSegments = app.dosStyleFile ? 1 : (app.neDataSegments[0] < 300 ? app.neDataSegments[0] : 300);
  auto dataSegment = [&](uint32_t k) { return app.dosStyleFile ? 1 : app.neDataSegments[k + 1]; };
  auto nameInData = [&](uint32_t v, const char* name) {
    for (uint32_t k = 0; k < dataSegments; ++k) {
      if (TextOfName(dataSegment(k), v, name)) return true;
    }
    return false;
  };
  auto noteBlock = [&](const std::string& note) {
    Blank();
    app.markReferenceLine = 1;
    Write(note);
    app.markReferenceLine = 1;
    Write(std::string(34, ' ') + "|");
  };
  if (app.isNeFile && (app.menuRefImm16 || app.menuRefImm8)) {
    app.menuRefImm16 = 0;
    uint32_t v = lastWord;
    if (app.menuRefImm8) {
      v = lastByte;
      app.menuRefImm8 = 0;
    }
    for (uint32_t k = 0; v != 0 && k < app.menuCount && k < kMaxMenus; ++k) {
      MenuRecord& menu = app.menus[k];
      bool match = menu.menuId != 0 && menu.menuId == v;
      // A menu without a number is known by name, and the operand is then the address of that name
      // in a data segment. On a match the word flag for texts is cleared, or the same name would
      // be reported as a string too.
      if (menu.menuId == 0 && nameInData(v, menu.name)) {
        match = true;
        app.stringRefImm16 = 0;
      }
      if (match) {
        menu.referenced = 1;
        noteBlock(Format("* Possible Reference to Menu: %s ", menu.name));
        app.menuRefFound = 1;
      }
      bool item = false;
      for (uint32_t j = 0; j < menu.itemCount && j < kMaxMenuItems; ++j) {
        if (menu.items[j].id != v) continue;
        menu.items[j].referenced = 1;
        noteBlock(Format("* Possible Ref to Menu: %s, Item: \"%s\"", menu.name, menu.items[j].text));
        app.menuRefFound = 1;
        item = true;
        break;
      }
      // The search ends with the first menu that has the item. A match on the menu alone lets it
      // go on, as the value may also be an item number elsewhere.
      if (item) break;
    }
  }
  if (app.isNeFile && (app.dialogRefImm16 || app.dialogRefImm8)) {
    // The flags are left standing here because the search for controls below reads the same
    // operand again.
    uint32_t v = app.dialogRefImm8 ? lastByte : lastWord;
    for (uint32_t k = 0; v != 0 && k < app.dialogCount && k < kMaxDialogs; ++k) {
      DialogRecord& dialog = app.dialogs[k];
      bool match = dialog.dialogId == v;
      if (dialog.dialogId == 0 && nameInData(v, dialog.name)) {
        match = true;
        app.stringRefImm16 = 0;
      }
      if (!match) continue;
      dialog.referenced = 1;
      noteBlock(Format("* Possible Reference to Dialog: %s ", dialog.name));
      app.dialogRefFound = 1;
      break;
    }
    app.dialogRefImm16 = 0;
    v = lastWord;
    if (app.dialogRefImm8) {
      v = lastByte;
      app.dialogRefImm8 = 0;
    }
    bool found = false;
    // The values 0, 1, 2 and 0xFFFF are left out: 1 and 2 are the usual OK and Cancel buttons and
    // 0xFFFF the number of static texts, so they would match in almost any dialog.
    for (uint32_t k = 0; v != 0 && v != 1 && v != 2 && v != 0xFFFF && !found && k < app.dialogCount && k < kMaxDialogs; ++k) {
      DialogRecord& dialog = app.dialogs[k];
      for (uint32_t c = 0; c < dialog.controlCount && c < kMaxDialogControls; ++c) {
        DialogControlRecord& control = dialog.controls[c];
        if (control.controlId != v) continue;
        control.referenced = 1;
        std::string text;
        if (control.textOffset != 0 && app.inputFile->Seek(control.textOffset)) {
          // The control's text is read from the file up to a zero, a line feed or 40 characters. A
          // failed read keeps what was read so far.
          for (int n = 0; n < 40; ++n) {
            uint8_t b;
            uint32_t got = 0;
            if (!app.inputFile->Read(&b, 1, &got) || got != 1 || b == 0) break;
            text += static_cast<char>(b);
            if (b == 0x0A) break;
          }
        }
        noteBlock(Format("* Possible Reference to Dialog: %s, CONTROL_ID:%04X, \"%s\"", dialog.name, control.controlId,
                         text.c_str()));
        app.dialogRefFound = 1;
        found = true;
        break;
      }
    }
  }
  auto poolRoom = [&]() {
    return app.stringRefText && app.stringRefBytes < 999800 && app.stringRefCount < 25000;
  };
  if ((app.isNeFile || app.dosStyleFile) && !app.markImportLine && (app.stringRefImm16 || app.stringRefImm8) && poolRoom()) {
    const uint32_t v = app.stringRefImm8 ? lastByte : lastWord;
    bool any = false;
    if (v >= app.dataRva) {
      for (uint32_t k = 0; k < dataSegments; ++k) {
        uint64_t pos, end;
        std::string t;
        // The room is tested again for each text, because one operand can match in several data
        // segments and each match uses up the pool.
        if (DataPosition(dataSegment(k), v, &pos, &end) && StringText(pos, end, &t) && poolRoom()) {
          StringNote(false, dataSegment(k), t, &any);
        }
      }
      uint64_t pos, end;
      std::string t;
      // In the code segment a text needs at least four characters, since the size includes the
      // leading quote; in a data segment one is enough.
      if (app.isNeFile && DataPosition(number, v, &pos, &end) && StringText(pos, end, &t) >= 5 && poolRoom()) {
        // TextItem reads this mark and then accepts the text at that address even if it is short.
        marks[v & 0xFFFF] |= 2;
        StringNote(true, number, t, &any);
      }
    }
    app.markReferenceLine = 0;
    app.stringRefImm16 = 0;
    if (any) {
      app.markReferenceLine = 1;
      Write(std::string(34, ' ') + "|");
    }
  }
}

// Writes the exported names above the instruction at their address. One address can have several
// ordinals and one ordinal several names, so both loops run to the end. It depends on
// instructionAddress having been moved back to the first prefix byte.
void Model::ExportLines() {
  if (!app.hasExports) return;
  bool first = true;
  const uint32_t lastOrdinal = app.maxExportOrdinal < kMaxEntrySlots ? app.maxExportOrdinal : kMaxEntrySlots - 1;
  for (uint32_t k = 0; k <= lastOrdinal; ++k) {
    if (app.neEntryOffset[k] != (app.instructionAddress & 0xFFFF) || app.neEntrySegment[k] != number) continue;
    if (first) Blank();
    first = false;
    for (uint32_t e = 0; e < app.exportCount && e < kMaxExports; ++e) {
      if (app.exportOrdinals[e] != k) continue;
      app.markImportLine = 0;
      app.markExportLine = 1;
      Write(Format("Exported fn(): %s - Ord:%04Xh", app.exportNames[e], k));
      app.markExportLine = 0;
    }
  }
}

}  // namespace

// Returns 1 even when the listing stopped early. The model is kept on the heap and lives until Run
// has taken its marks out of `app` again.
int ModelSegments16(kesdrunState& app) {
  auto model = std::make_unique<Model>(app);
  return model->Run();
}
