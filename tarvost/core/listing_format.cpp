/*
 * Builds the text of listing lines in buffers owned by the caller and returns the length stored,
 * without the terminator. Item and note lines go through LineBuilder, which appends piece by
 * piece; the banners and some short forms go through Format, a wrapper round vsnprintf. Either way
 * a line too long for its buffer is cut and still terminated, and a size of zero stores nothing.
 * The end-of-listing functions instead write straight to the listing store and then adjust its
 * line count.
 */
#include "listing_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "listing_store.h"

namespace {

// snprintf that reports the length actually stored.
size_t Format(char* out, size_t size, const char* format, ...) {
  // Leaves before size - 1 below could wrap, and before out[0] is touched.
  if (size == 0) return 0;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(out, size, format, args);
  va_end(args);
  // A negative result is a formatting error; the buffer may hold anything, so it becomes an empty
  // string.
  if (n < 0) {
    out[0] = '\0';
    return 0;
  }
  // vsnprintf returns the length it wanted, not what it stored: 40 characters wanted in a 32-byte
  // buffer gives 31 here.
  return static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "%0<width>X" (base 16) or "%0<width>lu" (base 10) of v at p, without a
// terminator: at least `width` digits. Returns the end.
char* PutDigits(char* p, uint32_t v, uint32_t base, int width) {
  // A 32-bit value needs at most 10 decimal or 8 hex digits, so 16 is enough as long as width
  // stays at 16 or less.
  char digits[16];
  int n = 0;
  // Digits come out lowest first and are copied back in reverse. The width test supplies leading
  // zeros and makes a zero value print: 300 in base 10 with width 4 collects 0, 0, 3, 0 and gives
  // "0300".
  for (; v > 0 || n < width; v /= base) digits[n++] = kHexDigits[v % base];
  while (n > 0) *p++ = digits[--n];
  return p;
}

// Appends to a line being built; never writes past size.
struct LineBuilder {
  // While size is not zero, len stays below size and out[len] is the terminator, so the text is a
  // valid string after each Add.
  char* out;
  size_t size;
  size_t len = 0;

  LineBuilder(char* o, size_t s) : out(o), size(s) {
    if (size) out[0] = '\0';
  }
  // Cuts silently when the buffer is full, keeping one byte for the terminator. Later calls then
  // add nothing.
  void Add(const char* text, size_t max = static_cast<size_t>(-1)) {
    for (size_t i = 0; text[i] && i < max && len + 1 < size; ++i) out[len++] = text[i];
    if (size) out[len] = '\0';
  }
  // "%02X".
  void Hex(uint8_t byte) {
    const char two[3] = {kHexDigits[byte >> 4], kHexDigits[byte & 15], '\0'};
    Add(two);
  }
  void Number(uint32_t v, uint32_t base, int width) {
    char text[16];
    *PutDigits(text, v, base, width) = '\0';
    Add(text);
  }
  void Hex4(uint32_t v) { Number(v, 16, 4); }
};

// Expects the address field to be in the line already. A 32-bit address takes 10 characters; 11
// bytes bring it to 32, one fill blank to 33, and the text starts at column 34. Twelve bytes reach
// 34 with no fill, so the text moves to column 35. The fill loop also tests the room left, since
// in a full buffer len stops growing and the loop would never end.
size_t FinishItemLine(LineBuilder& line, const uint8_t* bytes, size_t count, const char* text) {
  for (size_t i = 0; i < count; ++i) line.Hex(bytes[i]);
  while (line.len < kItemFillLength && line.len + 1 < line.size) line.Add(" ");
  line.Add(" ");
  line.Add(text, kItemTextMax);
  return line.len;
}

}  // namespace

size_t FormatItemLine32(char* out, size_t size, uint32_t address, const uint8_t* bytes,
                        size_t count, const char* text) {
  LineBuilder line(out, size);
  line.Add(":");
  line.Number(address, 16, 8);
  line.Add(" ");
  return FinishItemLine(line, bytes, count, text);
}

size_t FormatItemLine16(char* out, size_t size, uint32_t segment, uint32_t offset,
                        const uint8_t* bytes, size_t count, const char* text) {
  // The longest address field (":%04lu.%04X " of 32-bit values) is 21
  // characters. With room for the longest line the line is built in one
  // go, else piece by piece up to the room there is.
  if (count <= size && size > 21 + 2 * count + kItemFillLength + 1 + kItemTextMax) {
    char* p = out;
    *p++ = ':';
    p = PutDigits(p, segment, 10, 4);
    *p++ = '.';
    p = PutDigits(p, offset, 16, 4);
    *p++ = ' ';
    for (size_t i = 0; i < count; ++i) {
      *p++ = kHexDigits[bytes[i] >> 4];
      *p++ = kHexDigits[bytes[i] & 15];
    }
    while (p < out + kItemFillLength) *p++ = ' ';
    *p++ = ' ';
    // Cuts the text at the same limit as FinishItemLine, so both routes must give the same line;
    // change them together.
    const size_t length = strnlen(text, kItemTextMax);
    std::memcpy(p, text, length);
    p[length] = '\0';
    return static_cast<size_t>(p - out) + length;
  }
  LineBuilder line(out, size);
  line.Add(":");
  line.Number(segment, 10, 4);
  line.Add(".");
  line.Hex4(offset);
  line.Add(" ");
  return FinishItemLine(line, bytes, count, text);
}

size_t FormatLeByteLine(char* out, size_t size, uint32_t address, uint8_t byte) {
  return Format(out, size, ":%08X %02X                      BYTE %01X", address, byte, byte);
}

// The note lines are built piece by piece: what snprintf would give with
// their formats, at a fraction of its cost.
size_t FormatImportNote(char* out, size_t size, const char* function, uint32_t ordinal,
                        const char* module) {
  // "* Reference To: %s, Ord:%04Xh in %s"
  LineBuilder line(out, size);
  line.Add("* Reference To: ");
  line.Add(function);
  line.Add(", Ord:");
  line.Hex4(ordinal);
  line.Add("h in ");
  line.Add(module);
  return line.len;
}

size_t FormatMenuNote(char* out, size_t size, const char* menu) {
  // "* Possible Reference to Menu: %s "
  LineBuilder line(out, size);
  line.Add("* Possible Reference to Menu: ");
  line.Add(menu);
  line.Add(" ");
  return line.len;
}

size_t FormatMenuItemNote(char* out, size_t size, const char* menu, const char* item) {
  // "* Possible Ref to Menu: %s, Item: \"%s\""
  LineBuilder line(out, size);
  line.Add("* Possible Ref to Menu: ");
  line.Add(menu);
  line.Add(", Item: \"");
  line.Add(item);
  line.Add("\"");
  return line.len;
}

size_t FormatDialogNote(char* out, size_t size, const char* dialog) {
  // "* Possible Reference to Dialog: %s "
  LineBuilder line(out, size);
  line.Add("* Possible Reference to Dialog: ");
  line.Add(dialog);
  line.Add(" ");
  return line.len;
}

size_t FormatControlNote(char* out, size_t size, const char* dialog, uint32_t controlId,
                         const char* text) {
  // "* Possible Reference to Dialog: %s, CONTROL_ID:%04X, \"%s\""
  LineBuilder line(out, size);
  line.Add("* Possible Reference to Dialog: ");
  line.Add(dialog);
  line.Add(", CONTROL_ID:");
  line.Hex4(controlId);
  line.Add(", \"");
  line.Add(text);
  line.Add("\"");
  return line.len;
}

size_t FormatExportLine(char* out, size_t size, const char* name, uint32_t ordinal) {
  // "Exported fn(): %s - Ord:%04Xh"
  LineBuilder line(out, size);
  line.Add("Exported fn(): ");
  line.Add(name);
  line.Add(" - Ord:");
  line.Hex4(ordinal);
  line.Add("h");
  return line.len;
}

// The ordinal is decimal here, unlike in FormatExportLine: ordinal 26 shows as "0026d" here and
// "001Ah" there. An entry not exported still ends in one blank.
size_t FormatNeEntryLine(char* out, size_t size, uint32_t segment, uint32_t offset, uint32_t ordinal,
                         uint32_t type, const char* name, bool exported) {
  // " Addr:%04lu.%04X Ord:%04dd Type:%02Xh Name: %s %s"
  LineBuilder line(out, size);
  line.Add(" Addr:");
  line.Number(segment, 10, 4);
  line.Add(".");
  line.Hex4(offset);
  line.Add(" Ord:");
  line.Number(ordinal, 10, 4);
  line.Add("d Type:");
  line.Number(type, 16, 2);
  line.Add("h Name: ");
  line.Add(name);
  line.Add(exported ? " {Exported}" : " ");
  return line.len;
}

size_t FormatStringDataNote32(char* out, size_t size, bool indirect, const char* piece) {
  // The lead-in, then "\"%s\"".
  LineBuilder line(out, size);
  line.Add(indirect ? kIndirectStringDataNote32 : kStringDataNote32);
  line.Add("\"");
  line.Add(piece);
  line.Add("\"");
  return line.len;
}

// The number is padded to three digits, which the continuation line's indent depends on.
size_t FormatStringDataNote16(char* out, size_t size, bool codeSegment, uint32_t segment,
                              const char* piece) {
  return Format(out, size,
                codeSegment ? "* Possible StringData Ref from Code Seg %03d ->\"%s\""
                            : "* Possible StringData Ref from Data Seg %03d ->\"%s\"",
                static_cast<int>(segment), piece);
}

size_t FormatStringContinuation(char* out, size_t size, bool pass16, const char* piece) {
  // "%*s->\"%s\"" with 44 or 40 blanks.
  static const char kBlanks[] = "                                            ";
  static_assert(sizeof kBlanks == 45, "44 blanks");
  LineBuilder line(out, size);
  // The indent puts "->" under the arrow of the direct string note above: its lead-in is 40
  // characters in the 32-bit form and 44 in the 16-bit form, where a three-digit segment number
  // and a blank come before the arrow.
  line.Add(kBlanks + (pass16 ? 0 : 4));
  line.Add("->\"");
  line.Add(piece);
  line.Add("\"");
  return line.len;
}

size_t FormatSegmentBanner(char* out, size_t size, uint32_t segment) {
  return Format(out, size, "//********************** Start of Code in Segment: %lu **************",
                static_cast<unsigned long>(segment));
}

size_t FormatLeObjectBanner(char* out, size_t size, uint32_t object, const char* name) {
  return Format(out, size, "************************ Start of Code in Object%02lu: %s **************",
                static_cast<unsigned long>(object), name);
}

size_t FormatSecondObjectBanner(char* out, size_t size, const char* section) {
  return Format(out, size, "************************ Start of Code in Object %s **************",
                section);
}

size_t FormatSegmentPrefixByte(char* out, size_t size, uint8_t prefix) {
  return Format(out, size, "BYTE 0%02xh", prefix);
}

size_t FormatSizePrefixByte(char* out, size_t size, uint8_t prefix, bool pass16) {
  return Format(out, size, pass16 ? "BYTE %02xh" : "BYTE 0%02xh", prefix);
}

size_t FormatCutBytes(char* out, size_t size, const uint8_t* bytes, size_t count) {
  LineBuilder line(out, size);
  line.Add("BYTE ");
  char piece[16];
  for (size_t i = 0; i < count; ++i) {
    // Each piece but the last carries the comma, so 0F 84 gives "BYTE 00Fh, 084h". A count of zero
    // leaves just "BYTE ".
    std::snprintf(piece, sizeof piece, i + 1 < count ? "0%02Xh, " : "0%02Xh", bytes[i]);
    line.Add(piece);
  }
  return line.len;
}

size_t FormatDataText16(char* out, size_t size, const uint8_t* bytes, size_t count, bool zero) {
  LineBuilder line(out, size);
  line.Add("DB ");
  // True while a quoted run is open. Bytes 0D 0A 41 give DB 0Dh,0Ah,"A": each control byte stands
  // alone, and the letter opens a run that is closed after the loop.
  bool quoted = false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    const bool control = b < 0x20;
    // The run must be closed before the comma is added, or the comma would land inside the quotes.
    if (quoted && control) {
      line.Add("\"");
      quoted = false;
    }
    if (i > 0 && !quoted) line.Add(",");
    if (control) {
      line.Hex(b);
      line.Add("h");
      continue;
    }
    if (!quoted) line.Add("\"");
    quoted = true;
    const char c[2] = {static_cast<char>(b), '\0'};
    line.Add(c);
  }
  if (quoted) line.Add("\"");
  // An empty text still needs an operand: DB "", or DB "",0 when zero is set.
  if (count == 0) line.Add("\"\"");
  if (zero) line.Add(",0");
  return line.len;
}

size_t FormatCutBytesAtEntry(char* out, size_t size, const uint8_t* bytes, size_t count) {
  LineBuilder line(out, size);
  line.Add("BYTE ");
  for (size_t i = 0; i < count; ++i) {
    line.Hex(bytes[i]);
    line.Add(" ");
  }
  return line.len;
}

void WriteSeparatorLine(kesdrunState& app) { WriteListingLine(app, kSeparatorLine); }

// Call this last: the count is lowered, so a further line would reuse an entry in the closing
// blanks. From 1000 lines it goes to 1200 and back to 1102, which leaves the 100 blanks, the end
// line and one blank counted.
void WriteEndOfListing32(kesdrunState& app) {
  for (int i = 0; i < 100; ++i) WriteListingLine(app, " ");
  WriteListingLine(app, kEndOfListingLine);
  for (int i = 0; i < 99; ++i) WriteListingLine(app, " ");
  // The store may refuse lines, for example when it is full, so fewer than 98 may be counted;
  // stopping at zero avoids an unsigned wrap.
  app.lineCount = app.lineCount >= 98 ? app.lineCount - 98 : 0;
}

// Has no end line: of the 200 blanks, 100 stay counted, so 1000 lines become 1100.
void WriteEndOfListing16(kesdrunState& app) {
  for (int i = 0; i < 200; ++i) WriteListingLine(app, " ");
  app.lineCount = app.lineCount >= 100 ? app.lineCount - 100 : 0;
}
