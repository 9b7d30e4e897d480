// The 16-bit pass held against its model (pass16_model.h) over NE files
// built at random (relocations of every source type and target, chains,
// jump tables, texts, zeros, menus, dialogs, controls, string data,
// exports, the entry point, imports from system modules that name their
// ordinals), the same files with random damage, raw 16-bit code and .COM
// files: the work files must be equal line for line, with the same marks,
// and so must the landmarks, the string pool and the imported functions.
//
// TV_MODEL16_FILES=N sets the number of files of each kind (default 40,
// a few seconds);
// TV_MODEL16_SEED the first seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image_builder.h"
#include "listing_pass16.h"
#include "listing_store.h"
#include "memory_host.h"
#include "open_file.h"
#include "pass16_model.h"

using namespace imagebuilder;

namespace {

// Ends in a separator because the module file names are appended to it directly.
const char* const kSystem = "C:\\windows\\system32\\";
constexpr uint32_t kDefaultFiles = 40;

// An unset or empty variable gives the fallback. The text is read as decimal, so one without
// leading digits counts as 0.
uint32_t EnvNumber(const char* name, uint32_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : fallback;
}

// What one run leaves behind.
struct Outcome {
  // Stays -1 when List cannot open the file; otherwise it holds what OpenAndAnalyseFile returned.
  // The lists below are filled only for a result of 1.
  int result = -1;
  std::vector<std::string> lines;
  // Runs parallel to lines, one entry for each. The bits that hold the line's offset are masked
  // out, so Describe can print the top four bits as one hex digit.
  std::vector<uint32_t> marks;
  std::vector<std::string> landmarks;  // entry, segment lines, pool, imports, reference marks

  // Shows up to six lines before the given one and five after it, with ">" on the line itself. The
  // index may equal lines.size(), as when the other listing is longer; then the last lines appear
  // and none is marked.
  std::string Describe(size_t line) const {
    std::ostringstream out;
    for (size_t k = line > 6 ? line - 6 : 0; k < lines.size() && k < line + 6; ++k) {
      out << (k == line ? ">" : " ") << std::hex << (marks[k] >> 28) << std::dec << " |" << lines[k] << "\n";
    }
    return out.str();
  }
};

// Builds every test input from one random stream, so a seed printed by a failure builds the same
// file again. One draw added or removed changes everything generated after it, for every seed.
// NeProgram leaves the text offsets and the segment and module counts in members, where Imm and
// RandomRecord pick them up; raw code is made without them.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng(seed) {}

  // Gives 0 to n - 1. For n = 0 it returns 0 without drawing, so the stream does not advance.
  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(rng() % n) : 0; }
  bool Chance(uint32_t percent) { return Below(100) < percent; }

  // The system modules, some of them missing.
  void SystemModules(MemoryHost& host) {
    // Builds a small NE library around the given export names and puts it in the system directory.
    // Its single code segment is only filler, since what matters here is the name tables that turn
    // an imported ordinal into a name.
    auto module = [&](const std::string& file, const std::string& name, std::vector<NeNameDef> resident,
                      std::vector<NeNameDef> nonResident) {
      // A module left out here makes imports from it go unnamed. List seeds a new generator with
      // the same number for both runs, so the pass and the model miss the same modules.
      if (Chance(15)) return;
      NeDef ne;
      ne.moduleName = name;
      ne.residentNames = std::move(resident);
      ne.nonResidentNames = std::move(nonResident);
      if (!ne.nonResidentNames.empty()) ne.description = name;
      ne.segments = {{kNeCodeSegment, Bytes(64, 0xCB)}};
      host.AddFile(kSystem + file, BuildNe(ne));
    };
    // The file name differs from the module name here, so a lookup by module name alone would not
    // find it. The exports include mangled C++ names, and ordinal 2100 lies far above the 1 to 45
    // that RandomRecord mostly draws.
    module("krnl386.exe", "KERNEL", {{"GETVERSION", 3},
            {"@TMessageBar@SetText$qpxc", 5},
            {"TOOBIG", 2100},
            {"@TAppFrameWindowWithLong@Paint$qr10TRectangle", 7}},
           {{"FARNAME", 9}, {"LOCALALLOC", 1}});
    module("user.exe", "USER", {{"MESSAGEBOX", 1}, {"CREATEWINDOW", 41}}, {});
    module("gdi.exe", "GDI", {{"TEXTOUT", 33}}, {{"A_NAME_THAT_IS_LONGER_THAN_FORTY_FOUR_CHARACTERS_IN_ALL", 2}});
    module("keyboard.drv", "KEYBOARD", {{"ANSITOOEM", 5}}, {});
    module("HELPLIB.dll", "HELPLIB", {{"HELPME", 1}, {"HELPYOU", 5}}, {});
    module("KEYBOARDX.dll", "KEYBOARDX", {{"KEYPRESS", 1}}, {});
    module("CON.dll", "CON", {{"DEVICE", 1}}, {});
    // A file that exists under a module's name but holds no executable header, just 300 equal
    // bytes, so finding a file is not enough to get names from it.
    if (Chance(50)) host.AddFile(std::string(kSystem) + "PLAIN.dll", Bytes(300, 'x'));
  }

  // The order of the steps matters: data segments first, so that their text offsets are known,
  // then the code that refers to them, then the entry point and entry table, which need the
  // finished code lengths, and last the names for those entries and the resources.
  Bytes NeProgram() {
    NeDef ne;
    ne.moduleName = Chance(90) ? "PROG" : "";
    static const char* const kModules[] = {"KERNEL", "USER", "GDI", "KEYBOARD", "KEYBOARDX", "USERX", "HELPLIB",
                                           "TOOLS", "CON", "PLAIN", "KERNELX", "..\\UP"};
    const uint32_t modules = 1 + Below(6);
    for (uint32_t m = 0; m < modules; ++m) ne.modules.push_back(kModules[Below(12)]);
    // Segments: code and data in some order.
    const uint32_t segments = 1 + Below(5);
    std::vector<bool> data(segments);
    // Segment 1 is never data, so codeNumbers holds at least one number and the draws from it
    // below have something to pick.
    for (uint32_t s = 0; s < segments; ++s) data[s] = s > 0 && Chance(35);
    // Data segments first (their texts are what the code points at).
    texts.clear();
    for (uint32_t s = 0; s < segments; ++s) {
      if (!data[s]) continue;
      Bytes d(16 + Below(400), 0);
      for (uint32_t k = Below(3); k < d.size();) {
        const std::string t = Word(1 + Below(60));
        // Stops while at least one zero byte remains behind the text. In 16 bytes at k = 2, a text
        // of 13 ends at byte 14 and byte 15 terminates it; one of 14 would fill the segment and is
        // refused.
        if (k + t.size() >= d.size()) break;
        std::copy(t.begin(), t.end(), d.begin() + k);
        texts.push_back(static_cast<uint16_t>(k));
        k += static_cast<uint32_t>(t.size()) + 1 + Below(8);
      }
      if (Chance(30)) {
        // Leaves room for eight letters and a zero. The two names match the resources MAINMENU and
        // ABOUTBOX except for case, so code that points here can refer to a menu or a dialog by
        // name. The copy may land on top of an earlier text, whose offset stays in the list.
        const uint32_t at = Below(static_cast<uint32_t>(d.size()) - 9);
        const char* name = Chance(50) ? "mainmenu" : "aboutbox";
        std::copy(name, name + 8, d.begin() + at);
        d[at + 8] = 0;
        texts.push_back(static_cast<uint16_t>(at));
      }
      ne.segments.push_back({kNeDataSegment, d});
    }
    codeNumbers.clear();
    std::vector<size_t> order;
    for (uint32_t s = 0; s < segments; ++s) order.push_back(s);
    std::vector<NeSegmentDef> all(segments);
    size_t dataIndex = 0;
    for (uint32_t s = 0; s < segments; ++s) {
      if (data[s]) {
        // Until now ne.segments held only the data segments, in order of position, so a running
        // index puts each back in its slot. The full list replaces it further down.
        all[s] = ne.segments[dataIndex++];
      } else {
        // Segment numbers count from 1, as relocation targets and the entry point do.
        codeNumbers.push_back(s + 1);
      }
    }
    // Must be set before the first CodeSegment call, since RandomRecord draws segment and module
    // targets from these members.
    this->segments = segments;
    this->modules = modules;
    for (uint32_t s = 0; s < segments; ++s) {
      if (!data[s]) all[s] = CodeSegment(s + 1);
    }
    ne.segments = all;
    // The entry point and the entry table.
    const uint32_t entrySegment = codeNumbers[Below(static_cast<uint32_t>(codeNumbers.size()))];
    const uint32_t entryLength = static_cast<uint32_t>(all[entrySegment - 1].data.size());
    // The high word is the segment number, the low word the offset: segment 2 at offset 0x10 gives
    // 0x00020010.
    ne.entryPoint = (entrySegment << 16) | Below(entryLength ? entryLength : 1);
    // One file in ten gets an entry point drawn without regard to the layout: the segment may be
    // 0, a data segment or past the table, and the offset may lie beyond the segment's end.
    if (Chance(10)) ne.entryPoint = Below(3) << 16 | Below(0x200);
    // A fixed bundle names its segment once for all its entries, while the 0xFF bundle below
    // carries a segment number in each entry. The offsets here reach one past the segment's end.
    NeBundleDef fixed{static_cast<uint8_t>(codeNumbers[0]), {}};
    const uint32_t firstLength = static_cast<uint32_t>(all[codeNumbers[0] - 1].data.size());
    for (uint32_t k = Below(4); k > 0; --k) fixed.entries.push_back({0x01, static_cast<uint16_t>(Below(firstLength + 2)), 0});
    if (!fixed.entries.empty()) ne.bundles.push_back(fixed);
    NeBundleDef movable{0xFF, {}};
    for (uint32_t k = Below(3); k > 0; --k) {
      const uint32_t s = codeNumbers[Below(static_cast<uint32_t>(codeNumbers.size()))];
      movable.entries.push_back({0x01, static_cast<uint16_t>(Below(static_cast<uint32_t>(all[s - 1].data.size()) + 1)),
                                 static_cast<uint8_t>(s)});
    }
    if (!movable.entries.empty()) ne.bundles.push_back(movable);
    entryCount = static_cast<uint32_t>(fixed.entries.size() + movable.entries.size());
    // Ordinals run on through both bundles, so two fixed entries and one movable one can be named
    // FN1, FN2 and FN3. About a fifth stay without a name.
    for (uint32_t k = 1; k <= entryCount; ++k) {
      if (Chance(80)) ne.residentNames.push_back({"FN" + std::to_string(k), static_cast<uint16_t>(k)});
    }
    // Gives ordinal 1 a second name. This happens even when the entry table is empty, and then the
    // name belongs to no entry.
    if (Chance(20)) ne.residentNames.push_back({"FN1AGAIN", 1});
    // Menus and dialogs.
    DialogDef form;
    form.caption = "Form";
    // The control ids here and the menu item ids below reappear in Imm's table, so that immediates
    // in the code often hit a real control or item. One caption holds a line break, which must not
    // split a line of the listing.
    form.controls = {{0x50010001, 0, 1, 0x80, "", "OK"}, {0x50810080, 0, 300, 0x81, "", "Name\nline"},
                     {0x50810080, 0, 0x21, 0x81, "", "Short"}};
    DialogDef about;
    about.caption = "About";
    about.controls = {{0x50010000, 0, 200, 0x80, "", "Pick"}, {0x50010000, 0, 0xFFFF, 0x82, "", "static"}};
    // A set high bit marks an integer id: 0x8064 is menu 100 and 0x80C8 is dialog 200. The second
    // menu and dialog are found by name instead, which is what the two texts in the data segments
    // are for.
    ne.resources = {
        {0x8004, {{0x8064, "", NeMenuTemplate({{0x10, 0, "&File"}, {0, 100, "&New"}, {0, 0x21, "&Open"}, {0x80, 102, "E&xit"}})},
                  {0, "MAINMENU", NeMenuTemplate({{0x80, 500, "&Run"}})}}},
        {0x8005, {{0x80C8, "", NeDialogTemplate(form)}, {0, "ABOUTBOX", NeDialogTemplate(about)}}},
    };
    return BuildNe(ne);
  }

  // Random damage: a few bytes anywhere, often in the tables and records.
  Bytes Damage(Bytes b) {
    const uint32_t edits = 1 + Below(6);
    for (uint32_t k = 0; k < edits && !b.empty(); ++k) {
      const uint32_t at = Below(static_cast<uint32_t>(b.size()));
      switch (Below(4)) {
        case 0: b[at] = static_cast<uint8_t>(rng()); break;
        case 1:
          if (at + 2 <= b.size()) {
            // Mostly values at the edges of counts, offsets and signed words, which reach boundary
            // checks far more often than random words would.
            static const uint16_t kWords[] = {0, 1, 2, 3, 5, 0xFF, 0x7FFF, 0x8000, 0xFFF0, 0xFFFF};
            Put16(b, at, kWords[Below(10)]);
          }
          break;
        case 2: b[at] ^= static_cast<uint8_t>(1u << Below(8)); break;
        default:
          // Cuts the file behind the chosen byte, so at least one byte is left.
          if (Chance(20)) b.resize(at + 1);
          break;
      }
    }
    return b;
  }

  Bytes RawCode(uint32_t size) {
    Bytes b;
    while (b.size() < size) {
      // The offset is cut to 16 bits, so in files over 64 KB the near addresses start again at 0
      // for each 64 KB. Without a record list Chunk leaves out the kinds that need relocations.
      Bytes piece = Chunk(static_cast<uint16_t>(b.size()), nullptr);
      b.insert(b.end(), piece.begin(), piece.end());
    }
    // The last piece usually overshoots; cutting it can leave an unfinished instruction at the end
    // of the file.
    b.resize(size);
    return b;
  }

 private:
  std::mt19937 rng;
  std::vector<uint16_t> texts;
  std::vector<uint32_t> codeNumbers;
  uint32_t segments = 0, modules = 0, entryCount = 0;

  std::string Word(uint32_t n) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .&_:-%()+=#'\n{|~!";
    std::string s;
    // Nine draws in ten leave out the last four characters, "{|~!"; the others leave out only the
    // terminator. The line break can come up in both cases.
    for (uint32_t k = 0; k < n; ++k) s += kChars[Below(sizeof kChars - (Chance(90) ? 5 : 1))];
    // Needs a text of at least one character, which the callers ensure with 1 + Below.
    if (Chance(10)) s[0] = '.';
    if (n > 1 && Chance(10)) s[1] = Chance(50) ? '.' : '&';
    return s;
  }

  // Picks an operand that could mean something: the offset of a known text, a menu, dialog or
  // control id, or an address within 63 bytes after this place. Zero and plain random words fill
  // the rest, so the annotations also meet operands that refer to nothing.
  uint16_t Imm(uint16_t here) {
    switch (Below(8)) {
      case 0: return texts.empty() ? 0x10 : texts[Below(static_cast<uint32_t>(texts.size()))];
      case 1: {
        static const uint16_t kIds[] = {100, 0x21, 102, 500, 200, 0xC8, 300, 1, 2, 0xFFFF, 0x64, 0x12C};
        return kIds[Below(12)];
      }
      case 2: return static_cast<uint16_t>(here + Below(64));
      case 3: return 0;
      default: return static_cast<uint16_t>(rng());
    }
  }

  // The low two bits of flags choose the target: 0 a place in this program, 1 an import by
  // ordinal, 2 an import by name, 3 a floating-point fixup. Bit 2 makes the record additive, so 5
  // is an additive ordinal import. Some targets are drawn wide on purpose, so module or ordinal
  // numbers may not exist.
  NeRelocationDef RandomRecord(uint8_t type, uint16_t offset) {
    NeRelocationDef r{type, 0, offset, 0, 0, ""};
    switch (Below(10)) {
      case 0: case 1:
        r.flags = 1;
        r.target1 = static_cast<uint16_t>(Chance(90) ? 1 + Below(modules) : Below(40));
        r.target2 = static_cast<uint16_t>(Chance(80) ? 1 + Below(45) : rng());
        break;
      case 2:
        r.flags = 2;
        r.target1 = static_cast<uint16_t>(1 + Below(modules));
        r.importedName = Chance(50) ? "DOTHING" : "OTHERNAME";
        break;
      case 3:
        r.flags = 5;
        r.target1 = static_cast<uint16_t>(1 + Below(modules));
        r.target2 = static_cast<uint16_t>(1 + Below(10));
        break;
      case 4:
        r.flags = 0;
        // With internal targets, 0xFF stands for a movable segment, and target2 is then an entry
        // table ordinal instead of an offset.
        r.target1 = 0xFF;
        r.target2 = static_cast<uint16_t>(Chance(85) ? Below(entryCount + 3) : rng());
        break;
      case 5:
        r.flags = 3;
        r.target1 = static_cast<uint16_t>(Below(4));
        r.target2 = static_cast<uint16_t>(rng());
        break;
      case 6:
        r.flags = static_cast<uint8_t>(Chance(50) ? 4 : Below(8));
        r.target1 = static_cast<uint16_t>(1 + Below(segments));
        r.target2 = static_cast<uint16_t>(Below(0x100));
        break;
      default:
        r.flags = 0;
        r.target1 = static_cast<uint16_t>(1 + Below(segments));
        r.target2 = static_cast<uint16_t>(Below(0x200));
        break;
    }
    // Sometimes replaces the source type, so the record no longer fits the operand it lies on.
    if (Chance(5)) r.sourceType = static_cast<uint8_t>(Below(8));
    return r;
  }

  // One piece of code at offset `here`; records of relocations in it are
  // added to *relocs (none for raw code).
  Bytes Chunk(uint16_t here, std::vector<NeRelocationDef>* relocs) {
    // The b = {...} in a case replaces the whole buffer, so the opcode bytes come first and imm
    // then appends operands, low byte first. The position given to reloc counts from the start of
    // the piece: the last word of C7 06 34 12 FF FF is at 4, so a piece at 0x100 gets a record at
    // 0x104.
    Bytes b;
    auto imm = [&](uint16_t v) {
      b.push_back(static_cast<uint8_t>(v));
      b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto reloc = [&](uint8_t type, uint32_t at) {
      if (relocs) relocs->push_back(RandomRecord(type, static_cast<uint16_t>(here + at)));
    };
    // Kinds from 24 up place a relocation and are drawn only when there is a list to put it in.
    const uint32_t kind = Below(relocs ? 30 : 24);
    switch (kind) {
      case 0: for (uint32_t k = 1 + Below(6); k > 0; --k) b.push_back(static_cast<uint8_t>(rng())); break;
      case 1: b = {static_cast<uint8_t>(0xB8 + Below(8))}; imm(Imm(here)); break;
      case 2: b = {0x68}; imm(Imm(here)); break;
      case 3: b = {0x6A, static_cast<uint8_t>(Imm(here))}; break;
      case 4: b = {0xC7, 0x06}; imm(static_cast<uint16_t>(rng())); imm(Imm(here)); break;
      case 5: b = {0xC7, 0x46, static_cast<uint8_t>(rng())}; imm(Imm(here)); break;
      case 6: b = {0x55, 0x8B, 0xEC}; break;
      case 7: b = {static_cast<uint8_t>(Chance(50) ? 0xC3 : 0xCB)}; break;
      case 8: b = {static_cast<uint8_t>(Chance(50) ? 0xC2 : 0xCA)}; imm(static_cast<uint16_t>(Below(16))); break;
      case 9: b = {0xE8}; imm(static_cast<uint16_t>(rng())); break;
      case 10: b = {0xEB, static_cast<uint8_t>(rng())}; break;
      case 11: b = {static_cast<uint8_t>(0x70 + Below(16)), static_cast<uint8_t>(Below(40))}; break;
      case 12: b.assign(1 + Below(24), 0x00); break;
      case 13: b.assign(1 + Below(14), 0xFF); break;
      case 14: {
        const std::string t = Word(1 + Below(40));
        // A return before the text ends the code there, as with strings stored behind a routine.
        // Without it the text follows straight on from whatever came before.
        if (Chance(60)) b.push_back(0xC3);
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
        break;
      }
      // Starts with a stray zero before mov ax, ds. Decoded from the zero, 8C becomes the ModRM
      // byte of an add to [si+disp16], which takes D8 and the next byte too, so the decoder
      // swallows the real instruction.
      case 15: b = {0x00, 0x8C, 0xD8}; break;
      case 16: b = {static_cast<uint8_t>(Below(6) == 0 ? 0x26 : 0x2E), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())}; break;
      case 17: b = {static_cast<uint8_t>(Chance(50) ? 0x66 : 0x67), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())}; break;
      case 18: b = {0x66, 0x66, 0x90}; break;
      case 19: {
        // jmp cs:[bx+table], a little code, the table, code.
        const uint16_t gap = static_cast<uint16_t>(Below(4));
        // The jump takes five bytes, then comes the gap. At 0x100 with a gap of 2 the table starts
        // at 0x107; three entries make the code after it begin at 0x10D.
        const uint16_t table = static_cast<uint16_t>(here + 5 + gap);
        b = {0x2E, 0xFF, 0xA7};
        // One time in ten the displacement points one byte before the table, so the words read
        // through it are misaligned.
        imm(static_cast<uint16_t>(table - (Chance(10) ? 1 : 0)));
        // B8 opens a three-byte mov, so straight decoding from the gap runs into the table.
        for (uint16_t k = 0; k < gap; ++k) b.push_back(Chance(50) ? 0x90 : 0xB8);
        const uint32_t entries = 1 + Below(6);
        const uint16_t after = static_cast<uint16_t>(table + 2 * entries);
        for (uint32_t k = 0; k < entries; ++k) {
          switch (Below(8)) {
            case 0: imm(table); break;
            case 1: imm(0x5545); break;
            case 2: imm(0); break;
            case 3: imm(0xFFF0); break;
            // Targets lie at or shortly after the end of the table, and the range grows with the
            // index: 0 to 2 bytes for the first entry, 0 to 5 for the second. The other cases put
            // in words that are poor jump targets, at which a table may have to end.
            default: imm(static_cast<uint16_t>(after + Below(3 * (k + 1)))); break;
          }
        }
        break;
      }
      case 20: b = {0x2E, 0xFF, 0x67, static_cast<uint8_t>(Below(0x80))}; break;
      case 21: b = {0x8C, 0xD8, 0x90}; break;
      case 22: b = {0x0F, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())}; break;
      case 23: b = {0x90}; break;
      // With relocations:
      case 24: b = {static_cast<uint8_t>(Chance(70) ? 0x9A : 0xEA)}; imm(0xFFFF); imm(0); reloc(3, 1); break;
      case 25: b = {static_cast<uint8_t>(0xB8 + Below(8))}; imm(0xFFFF); reloc(static_cast<uint8_t>(Chance(50) ? 2 : 5), 1); break;
      case 26: b = {0xC7, 0x06}; imm(0x1234); imm(0xFFFF); reloc(static_cast<uint8_t>(Chance(50) ? 2 : 5), 4); break;
      case 27: b = {0xC7, 0x46, 0x10}; imm(0xFFFF); reloc(static_cast<uint8_t>(Chance(50) ? 2 : 5), 3); break;
      // Only the segment word is relocated, three bytes into the call; the offset stays in the
      // code as written.
      case 28: b = {0x9A}; imm(static_cast<uint16_t>(Below(0x300))); imm(0xFFFF); reloc(2, 3); break;
      // A bare relocated word without an opcode, like a pointer stored among the code.
      default: imm(0xFFFF); reloc(static_cast<uint8_t>(Chance(50) ? 5 : 2), 0); break;
    }
    return b;
  }

  NeSegmentDef CodeSegment(uint32_t number) {
    (void)number;
    // About three in a hundred fill a whole 64 KB segment. The minimum of 16 bytes leaves room for
    // the two-byte places handled below.
    const uint32_t size = Chance(3) ? 0x10000 : 16 + Below(Chance(20) ? 3000 : 500);
    Bytes code;
    std::vector<NeRelocationDef> relocs;
    while (code.size() < size) {
      Bytes piece = Chunk(static_cast<uint16_t>(code.size()), &relocs);
      code.insert(code.end(), piece.begin(), piece.end());
    }
    code.resize(size);
    // Records past the end, chains through several places, loops.
    for (size_t k = 0; k < relocs.size(); ++k) {
      // Cutting the code to size can leave a record's place past the end. It is moved to the last
      // word: in 500 bytes, offset 499 becomes 498.
      if (relocs[k].offset + 2u > code.size()) relocs[k].offset = static_cast<uint16_t>(code.size() - 2);
    }
    if (!relocs.empty() && Chance(20)) {
      // Chain the first record through the places of the next ones.
      const size_t links = 1 + Below(static_cast<uint32_t>(relocs.size() < 4 ? relocs.size() : 4));
      for (size_t k = 0; k + 1 < links && k + 1 < relocs.size(); ++k) {
        Put16(code, relocs[k].offset, relocs[k + 1].offset);
      }
      // Closes the chain into a loop, so a reader that waits for the end mark alone would not
      // stop. With a single link the place points at itself.
      if (Chance(20)) Put16(code, relocs[links - 1 < relocs.size() ? links - 1 : 0].offset, relocs[0].offset);
      // Removes the records whose places the chain now reaches: with three links among five
      // records, the second and third go. When the chain takes in every record none is removed,
      // and those places are then reached twice.
      relocs.erase(relocs.begin() + 1, relocs.begin() + static_cast<long>(links < relocs.size() ? links : 1));
    }
    // Some segments leave the loader a few bytes of zero fill.
    const uint32_t minAlloc = size < 0xFFF0 && Chance(30) ? size + 1 + Below(6) : 0;
    return NeSegmentDef{static_cast<uint16_t>(Chance(30) ? kNeMovable : kNeCodeSegment), code, minAlloc, relocs};
  }
};

// Runs each file through the whole open twice, once with the real pass and once with the model,
// and compares what is left behind. The test framework creates a new object for each test, so the
// counters below cover one test only.
class Pass16Model : public ::testing::Test {
 protected:
  // Each run gets its own host and application state, so nothing the pass leaves can reach the
  // model. The system modules come from a separate generator with the file's seed, independent of
  // how much of the stream the file itself used up.
  Outcome List(const Bytes& file, const std::string& name, bool model, uint32_t seed, uint32_t maxLines = 0) {
    MemoryHost host;
    Generator modules(seed);
    modules.SystemModules(host);
    auto app = std::make_unique<kesdrunState>(host);
    const std::string path = "C:\\work\\" + name;
    host.AddFile(path, file);
    Outcome out;
    app->inputFile = OpenInputFile(*app, path.c_str());
    if (!app->inputFile) return out;
    SetExaminedFileNames(*app, path.c_str());
    // The two functions below must convert to a plain function pointer and so cannot capture; a
    // static variable carries the limit to them. It is set on every call, so a limit from an
    // earlier run does not linger.
    static uint32_t capacity;
    capacity = maxLines;
    app->listingPass16 = model ? [](kesdrunState& a) {
      // Counted from the lines already written when the pass starts, so the header does not use up
      // the room: 120 lines and a capacity of 250 give a limit of 370. Zero leaves the normal
      // limit in place.
      if (capacity) a.maxLines = a.lineCount + capacity;
      return ModelSegments16(a);
    }
                               : [](kesdrunState& a) {
                                   if (capacity) a.maxLines = a.lineCount + capacity;
                                   return DisassembleSegments16(a);
                                 };
    OpenRequest request;
    // Answers the question about raw files without a user: start at offset 0, as 16-bit code.
    request.askRawStart = [](char* offset, int32_t* use16) {
      std::snprintf(offset, kOffsetTextSize, "0");
      *use16 = 1;
      return true;
    };
    out.result = OpenAndAnalyseFile(*app, request);
    // A failed open leaves the lists empty, so the comparison then rests on the result alone.
    if (out.result != 1) return out;
    kesdrunState& a = *app;
    for (uint32_t i = 0; i < a.lineCount; ++i) {
      char text[kMaxLineLength + 1];
      ReadListingLine(a, i, text);
      out.lines.push_back(text);
      out.marks.push_back(a.lineEntries[i] & ~kLineOffsetMask);
    }
    auto add = [&](const std::string& s) { out.landmarks.push_back(s); };
    add("entry " + std::to_string(a.entryLineFound) + " " + std::to_string(a.entryLine));
    // The second bound keeps the index inside the tables whatever count a damaged file leads to;
    // the menu and dialog loops below do the same.
    for (uint32_t s = 0; s < a.neSegmentCount && s < kMaxSegments; ++s) {
      add("segment " + std::to_string(s) + " " + std::to_string(a.neSegmentStartLine[s]) + " " +
          std::to_string(a.neSegmentEndLine[s]));
    }
    // Pool strings are compared in order, so the same texts collected in another sequence count as
    // a difference.
    for (uint32_t k = 0; k < a.stringRefCount; ++k) add(std::string("pool ") + (a.stringRefText + a.stringRefOffsets[k]));
    for (uint32_t m = 0; m < a.importModuleCount; ++m) {
      for (uint32_t f = 0; f < a.importModules[m].functionCount; ++f) {
        add("import " + std::to_string(m) + " " + std::to_string(a.importModules[m].functions[f].hint) + " " +
            a.importModules[m].functions[f].name);
      }
    }
    add("found " + std::to_string(a.menuRefFound) + " " + std::to_string(a.dialogRefFound) + " goto " +
        std::to_string(a.neGotoSegment) + " " + std::to_string(a.neGotoOffset));
    for (uint32_t m = 0; m < a.menuCount && m < kMaxMenus; ++m) {
      // The menu's own mark comes first, then one for each item: a referenced menu whose second
      // item of four is used gives "menu 10100".
      std::string marks = "menu " + std::to_string(a.menus[m].referenced);
      for (uint32_t k = 0; k < a.menus[m].itemCount && k < kMaxMenuItems; ++k) marks += std::to_string(a.menus[m].items[k].referenced);
      add(marks);
    }
    for (uint32_t d = 0; d < a.dialogCount && d < kMaxDialogs; ++d) {
      std::string marks = "dialog " + std::to_string(a.dialogs[d].referenced);
      for (uint32_t c = 0; c < a.dialogs[d].controlCount && c < kMaxDialogControls; ++c) {
        marks += std::to_string(a.dialogs[d].controls[c].referenced);
      }
      add(marks);
    }
    return out;
  }

  // The pass and the model over one file; a description of the first
  // difference, or "".
  std::string Compare(const Bytes& file, const std::string& name, uint32_t seed, uint32_t maxLines = 0) {
    ++files;
    const Outcome pass = List(file, name, false, seed, maxLines);
    const Outcome model = List(file, name, true, seed, maxLines);
    lines += pass.lines.size();
    if (pass.result != model.result) return "result " + std::to_string(pass.result) + " model " + std::to_string(model.result);
    // Only the common part is compared here. If one listing is longer, n is its first extra line,
    // which the message below then marks.
    const size_t n = std::min(pass.lines.size(), model.lines.size());
    for (size_t k = 0; k < n; ++k) {
      if (pass.lines[k] != model.lines[k] || pass.marks[k] != model.marks[k]) {
        return "line " + std::to_string(k) + "\npass:\n" + pass.Describe(k) + "model:\n" + model.Describe(k);
      }
    }
    if (pass.lines.size() != model.lines.size()) {
      return "line count " + std::to_string(pass.lines.size()) + " model " + std::to_string(model.lines.size()) + "\npass:\n" +
             pass.Describe(n) + "model:\n" + model.Describe(n);
    }
    if (pass.landmarks != model.landmarks) {
      for (size_t k = 0; k < std::min(pass.landmarks.size(), model.landmarks.size()); ++k) {
        if (pass.landmarks[k] != model.landmarks[k]) return "pass: " + pass.landmarks[k] + "\nmodel: " + model.landmarks[k];
      }
      return "landmark count";
    }
    return "";
  }

  // Prints the first five differences in full and only counts the rest, so one common cause does
  // not flood the output. A printed failure does not end the test, and the remaining seeds still
  // run.
  void Report(const std::string& what, uint32_t seed, const std::string& difference) {
    if (difference.empty()) return;
    ++differences;
    if (differences <= 5) ADD_FAILURE() << what << " seed " << seed << ": " << difference;
  }

  uint32_t files = 0, differences = 0;
  size_t lines = 0;
};

// The seed drives both the program and the choice of system modules, so setting the first seed to
// a reported one and the count to 1 repeats that case alone.
TEST_F(Pass16Model, BuiltNeFiles) {
  const uint32_t count = EnvNumber("TV_MODEL16_FILES", kDefaultFiles), first = EnvNumber("TV_MODEL16_SEED", 1);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    Generator g(seed);
    Report("NE file", seed, Compare(g.NeProgram(), "prog.exe", seed));
  }
  std::printf("NE files: %u, lines %zu, differences %u\n", files, lines, differences);
}

TEST_F(Pass16Model, DamagedNeFiles) {
  const uint32_t count = EnvNumber("TV_MODEL16_FILES", kDefaultFiles), first = EnvNumber("TV_MODEL16_SEED", 1);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    Generator g(seed);
    // The damage continues the same stream, so it starts from the very program that BuiltNeFiles
    // checks under this seed.
    const Bytes file = g.Damage(g.NeProgram());
    Report("damaged NE file", seed, Compare(file, "prog.exe", seed));
  }
  std::printf("damaged NE files: %u, lines %zu, differences %u\n", files, lines, differences);
}

TEST_F(Pass16Model, RawAndComFiles) {
  // Two files are compared for each seed; the default of 40 gives 14 seeds and 28 files.
  const uint32_t count = EnvNumber("TV_MODEL16_FILES", kDefaultFiles) / 3 + 1, first = EnvNumber("TV_MODEL16_SEED", 1);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    Generator g(seed);
    // One raw file in five is larger than 64 KB, so offsets have to pass a segment boundary.
    const uint32_t size = g.Chance(20) ? 65536 + g.Below(80000) : 1 + g.Below(3000);
    Report("raw file", seed, Compare(g.RawCode(size), "code.bin", seed));
    Report("COM file", seed, Compare(g.RawCode(g.Chance(30) ? 65435 : 1 + g.Below(3000)), "prog.com", seed));
  }
  std::printf("raw and COM files: %u, lines %zu, differences %u\n", files, lines, differences);
}

TEST_F(Pass16Model, SmallCapacity) {
  const uint32_t count = EnvNumber("TV_MODEL16_FILES", kDefaultFiles) / 5 + 1, first = EnvNumber("TV_MODEL16_SEED", 1);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    Generator g(seed);
    // Leaves room for 200 to 499 lines, which longer programs exceed. The pass and the model must
    // then stop at the same line and leave the same landmarks.
    Report("NE file with little room", seed, Compare(g.NeProgram(), "prog.exe", seed, 200 + g.Below(300)));
  }
  std::printf("capacity: %u, lines %zu, differences %u\n", files, lines, differences);
}

}  // namespace
