// The fixed forms of listing lines: item lines, note lines, the separator
// that closes a note block, banners and the end of a listing. Both passes
// write through these helpers, and the viewer parses what they produce by
// column, so the forms here are an interface: change nothing lightly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_state.h"

// Column where an item's text starts (counted from 0), for items of up to
// 11 bytes; the fill brings the line to 33 characters, then one blank.
constexpr size_t kItemTextColumn = 34;
constexpr size_t kItemFillLength = 33;
// An item text is cut to this many characters.
constexpr size_t kItemTextMax = 80;
// Room for any line these helpers build.
constexpr size_t kLineBufferSize = 512;

// Item line of the 32-bit pass: ":%08X ", the bytes as "%02X" each, blanks up
// to 33 characters, one blank and the text. Returns the line's length.
size_t FormatItemLine32(char* out, size_t size, uint32_t address, const uint8_t* bytes,
                        size_t count, const char* text);
// Item line of the 16-bit pass: ":%04lu.%04X " with the 1-based segment
// number and the offset, then as above.
size_t FormatItemLine16(char* out, size_t size, uint32_t segment, uint32_t offset,
                        const uint8_t* bytes, size_t count, const char* text);

// Byte line before an LE object start inside an instruction:
// ":%08X %02X" + 22 blanks + "BYTE %01X", so "BYTE" stands at column 34.
size_t FormatLeByteLine(char* out, size_t size, uint32_t address, uint8_t byte);

// Note lines.
size_t FormatImportNote(char* out, size_t size, const char* function, uint32_t ordinal,
                        const char* module);
size_t FormatMenuNote(char* out, size_t size, const char* menu);
size_t FormatMenuItemNote(char* out, size_t size, const char* menu, const char* item);
size_t FormatDialogNote(char* out, size_t size, const char* dialog);
size_t FormatControlNote(char* out, size_t size, const char* dialog, uint32_t controlId,
                         const char* text);
size_t FormatExportLine(char* out, size_t size, const char* name, uint32_t ordinal);
// The header report's line of an NE entry with the name of an export.
size_t FormatNeEntryLine(char* out, size_t size, uint32_t segment, uint32_t offset, uint32_t ordinal,
                         uint32_t type, const char* name, bool exported);

// String-data notes: the lead-in, followed directly by the quoted piece.
constexpr const char* kStringDataNote32 = "* Possible StringData Ref from Data Obj ->";
constexpr const char* kIndirectStringDataNote32 =
    "* Possible Indirect StringData Ref from Data Obj ->";
size_t FormatStringDataNote32(char* out, size_t size, bool indirect, const char* piece);
// 16-bit pass: data segment or current code segment number.
size_t FormatStringDataNote16(char* out, size_t size, bool codeSegment, uint32_t segment,
                              const char* piece);
// Continuation of a string: 40 (32-bit) or 44 (16-bit) blanks, "->\"",
// the piece and a double quote.
size_t FormatStringContinuation(char* out, size_t size, bool pass16, const char* piece);

// Separator line: 34 blanks and "|", closing every note block.
constexpr const char* kSeparatorLine = "                                  |";

// Banners.
constexpr const char* kEntryPointBanner = "//******************** Program Entry Point ********";
size_t FormatSegmentBanner(char* out, size_t size, uint32_t segment);
size_t FormatLeObjectBanner(char* out, size_t size, uint32_t object, const char* name);
size_t FormatSecondObjectBanner(char* out, size_t size, const char* section);

// Data-item texts (column 34) made by the passes.
constexpr const char* kDataByteZero = "BYTE 0";
constexpr const char* kDataTwoZeros = "BYTE 2 DUP(0)";
constexpr const char* kDataZeroRun = "BYTE %2d DUP(0)";
constexpr const char* kDataFfRun = "BYTE %2d DUP(0ffh)";
constexpr const char* kDataDword = "DWORD %08X";
constexpr const char* kDataWord = "WORD %04X";
constexpr const char* kDataText16 = "DB \"%s\"";
constexpr const char* kDataTextZero16 = "DB \"%s\",0";
// A text of a 16-bit code segment, `count` bytes without its zero, in the
// first form above, or in the second when `zero` (it ends in its zero). A
// byte below 20h stands outside the quotes as "%02Xh", set off by commas:
// DB "Line",0Ah,"Two",0.
size_t FormatDataText16(char* out, size_t size, const uint8_t* bytes, size_t count, bool zero);
constexpr const char* kDataOffsetOrd16 = "dw OFFSET ADDR of %s.Ord{%04Xh}";
constexpr const char* kDataOffset16 = "dw OFFSET ADDR of %s";
constexpr const char* kDataSegOrd16 = "dw SEG ADDR of %s.Ord{%04Xh}";
constexpr const char* kDataSeg16 = "dw SEG ADDR of %s";
// A segment prefix that cannot apply to the next byte: "BYTE 026h",
// "BYTE 02eh" and so on (both passes).
size_t FormatSegmentPrefixByte(char* out, size_t size, uint8_t prefix);
// The first of two equal size prefixes: "BYTE 066h" (32-bit pass) or
// "BYTE 66h" (16-bit pass).
size_t FormatSizePrefixByte(char* out, size_t size, uint8_t prefix, bool pass16);
// Bytes of an item cut short before a jump-table start:
// "BYTE 0xxh, 0xxh, ..., 0xxh".
size_t FormatCutBytes(char* out, size_t size, const uint8_t* bytes, size_t count);
// Bytes of an item cut short before the program entry (16-bit pass):
// "BYTE " and "%02X " per byte.
size_t FormatCutBytesAtEntry(char* out, size_t size, const uint8_t* bytes, size_t count);

// The end of a listing. 32-bit: 100 blank lines, ":FFFFFFFF    End Of
// Listing", 99 blank lines, then the count is lowered by 98. 16-bit: 200
// blank lines, then the count is lowered by 100. A pass that stopped at the
// line limit or on a failed write calls neither.
constexpr const char* kEndOfListingLine = ":FFFFFFFF    End Of Listing";
void WriteEndOfListing32(kesdrunState& app);
void WriteEndOfListing16(kesdrunState& app);

// Writes the separator line. The caller sets the request flag of the note
// it closes (reference notes mark their separator too).
void WriteSeparatorLine(kesdrunState& app);
