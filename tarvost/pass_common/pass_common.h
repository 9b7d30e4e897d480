// What both listing passes do alike: the start (the referenced marks of
// menus and dialogs), the progress bar's and the status text's pacing, the
// stops at the line capacity and on a failed write, and the margin the end
// of a listing needs.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>

#include "app_state.h"
#include "decoder_util.h"
#include "listing_format.h"
#include "listing_store.h"
#include "open_file.h"

// The listing writers of a pass. writeFailed is sticky, unlike
// lastWriteOk, which the next successful write sets again.
struct PassWriter {
  explicit PassWriter(kesdrunState& a) : app(a) {}
  PassWriter(const PassWriter&) = delete;
  PassWriter& operator=(const PassWriter&) = delete;

  kesdrunState& app;
  bool writeFailed = false;

  void Write(const char* text) {
    WriteListingLine(app, text);
    if (!app.lastWriteOk) writeFailed = true;
  }
  void Write(const char* text, size_t length) {
    WriteListingLine(app, text, length);
    if (!app.lastWriteOk) writeFailed = true;
  }
  void Blank() {
    WriteBlankListingLine(app);
    if (!app.lastWriteOk) writeFailed = true;
  }
  // Writes the line that format(line) builds (at most maxLength
  // characters; it returns the length): in place at the end of the work
  // file's buffer, or in lineBuffer when it must go the long way.
  template <typename Format>
  void WriteBuilt(uint32_t maxLength, Format&& format) {
    char* room = ListingLineRoom(app, maxLength);
    const uint32_t length = format(room ? room : app.lineBuffer);
    if (room) {
      CommitListingLine(app, length);
    } else {
      Write(app.lineBuffer, length);
    }
  }
};

// A pass stops this many lines before the line capacity, so the end of the
// listing (200 lines) always fits.
constexpr uint32_t kCapacityMargin = 200;

inline bool AtCapacity(const kesdrunState& app) {
  return uint64_t(app.lineCount) + kCapacityMargin >= app.maxLines;
}
// After the last step: the end of the listing no longer fits.
inline bool EndDoesNotFit(const kesdrunState& app) {
  return uint64_t(app.lineCount) + kCapacityMargin > app.maxLines;
}

// Clears the reference flags an item may have raised (not the pending
// flags of r/m, imm32 operands, which live until the next 81h or C7h, nor
// the 16-bit ones, which only the 16-bit pass reads).
inline void ClearReferenceFlags(kesdrunState& app) {
  app.directBranchFlag = app.directAddressFlag = app.indirectBranchFlag = app.indirectValueFlag = 0;
  app.stringRefImm8 = app.stringRefImm32 = 0;
  app.menuRefImm8 = app.menuRefImm32 = 0;
  app.dialogRefImm8 = app.dialogRefImm32 = 0;
}

// Clears the referenced mark of every menu and its items and of every
// dialog and its controls (the records in use).
void ClearReferencedMarks(kesdrunState& app);

// The stop at the line capacity: a beep, the status text (already
// formatted by the pass) and the capacity message.
void StopAtCapacity(kesdrunState& app, const char* status);
// The stop on a failed write: the disk message with the percentage done.
void StopAtFailedWrite(kesdrunState& app, uint32_t percent);

// Progress of a pass in percent: index * 100 / end, without overflow for
// any 32-bit index.
uint32_t PassPercentage(uint32_t index, uint32_t end);

// The progress bar moves when the percentage grew by more than 2; the
// percentage is worked out only where it can have grown that much.
class ProgressPacer {
 public:
  void Restart(uint32_t end) {
    end_ = end;
    shown_ = 0;
    next_ = NextIndex();
  }
  void Update(Host& host, uint32_t index) {
    if (index < next_) return;
    const uint32_t percent = PassPercentage(index, end_);
    if (percent > shown_ + kStep) {
      host.PassProgress(percent);
      shown_ = percent;
    }
    next_ = NextIndex();
  }

 private:
  static constexpr uint32_t kStep = 2;
  // The first index at which the percentage exceeds the one shown by more
  // than the step.
  uint64_t NextIndex() const { return (uint64_t(shown_ + kStep + 1) * end_ + 99) / 100; }
  uint32_t end_ = 0;
  uint32_t shown_ = 0;
  uint64_t next_ = 0;
};

// A status text every 500 lines, but no sooner than 100 ms after the one
// before: a status text costs a couple of milliseconds under Wine, and a
// fast pass would spend most of its time showing counts no one can read.
class StatusPacer {
 public:
  // True when the pass should show its status text now.
  bool Due(kesdrunState& app) {
    if (app.lineCount <= app.lastStatusLine + kLines) return false;
    app.lastStatusLine = app.lineCount;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < kInterval) return false;
    shown_ = true;
    last_ = now;
    return true;
  }

 private:
  static constexpr uint32_t kLines = 500;
  static constexpr std::chrono::milliseconds kInterval{100};
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

// --- The item line, built in place at the end of the work file's buffer.

// The item line after its address field, from p: the `count` bytes as
// "%02X" each, blanks up to kItemFillLength characters of the line, one
// blank and at most kItemTextMax characters of `text`, which is read eight
// bytes at a time (an instructionText). Returns the line's length.
inline uint32_t PutItemBytesAndText(char* line, char* p, const uint8_t* bytes, uint32_t count, const char* text) {
  for (uint32_t k = 0; k < count; ++k) std::memcpy(p + 2 * k, decoder::kHexPairs.text[bytes[k]], 2);
  p += 2 * count;
  // Blanks up to the fill length and the one blank after it.
  static const char kBlanks[kItemFillLength + 1] = "                                 ";
  if (p < line + kItemFillLength) {
    std::memcpy(p, kBlanks, kItemFillLength);
    p = line + kItemFillLength;
  }
  *p++ = ' ';
  static_assert(kDecoderTextSize >= kItemTextMax + 8, "the item text is read eight characters at a time");
  return static_cast<uint32_t>(p - line + decoder::CopyTextWords(p, text, kItemTextMax));
}

// Bytes shown on one item line at most (an item is never near this long).
constexpr uint32_t kMaxItemBytes = 64;

// The text of an instruction cut short: its first `count` bytes (at most
// kMaxItemBytes) from index `first` of the pass's code, as FormatCutBytes
// writes them, or FormatCutBytesAtEntry for a cut at an entry. Returns the
// number of bytes the item keeps.
template <class Pass>
uint32_t FormatCutItem(const Pass& pass, uint32_t first, uint32_t count, bool atEntry = false) {
  if (count > kMaxItemBytes) count = kMaxItemBytes;
  uint8_t bytes[kMaxItemBytes];
  for (uint32_t k = 0; k < count; ++k) bytes[k] = pass.Byte(uint64_t(first) + k);
  char* text = pass.app.instructionText;
  if (atEntry) {
    FormatCutBytesAtEntry(text, sizeof pass.app.instructionText, bytes, count);
  } else {
    FormatCutBytes(text, kItemTextMax + 1, bytes, count);
  }
  return count;
}

// --- Items both passes decode alike.

// lock, repnz and repz stand on lines of their own (one-byte items): the
// operand and address size prefixes before one apply to the instruction
// after it, and are kept for that one.
inline bool PassesSizePrefixesOn(uint8_t opcode, bool oneByte) {
  return oneByte && (opcode == 0xF0 || opcode == 0xF2 || opcode == 0xF3);
}

// The prefix follower test, shared by both passes: a segment prefix whose
// next two bytes are b1 and b2 cannot apply to the next instruction (it is
// listed as a data byte).
bool SegmentPrefixIsData(uint8_t b1, uint8_t b2);

// --- Data items both passes list.

// "BYTE %2d DUP(0)" or "BYTE %2d DUP(0ffh)" with n from 1 to 10, into
// instructionText.
inline void WriteRunText(kesdrunState& app, uint32_t n, bool ff) {
  char* p = decoder::Put(app.instructionText, "BYTE ");
  *p++ = n >= 10 ? static_cast<char>('0' + n / 10) : ' ';
  *p++ = static_cast<char>('0' + n % 10);
  decoder::Put(p, ff ? " DUP(0ffh)" : " DUP(0)");
}

// --- Notes both passes write.

// The string pool takes a text only while fewer bytes and texts than these
// are in use.
constexpr uint32_t kPoolTextLimit = 999800;
constexpr uint32_t kPoolEntryLimit = kMaxStringRefs;
// A string-data note reads at most this many characters of a text.
constexpr uint32_t kStringTextMax = 391;
// Pieces of a string text: the first piece is cut after a blank at
// positions 30 to 46 of the quoted text, continuation pieces after a blank
// once 30 characters are taken, or at 46 characters.
constexpr uint32_t kPieceMin = 30;
constexpr uint32_t kPieceMax = 46;
// Control ids that are never reported: OK, Cancel and static text.
constexpr uint32_t kIdOkButton = 1, kIdCancelButton = 2, kIdStatic = 0xFFFF;

// The bytes a string-data note takes as text.
inline bool StringByte(uint8_t c) { return c >= 0x20 && c <= 0x7D; }

bool StringPoolHasRoom(const kesdrunState& app);

// The quoted text T (text[0] is the quote, n characters in all) cut into
// its first piece: the piece without its quotes goes to inner (room for
// kPieceMax + 1 characters); returns where the rest of T starts.
uint32_t CutFirstPiece(const char* text, uint32_t n, char* inner);
// The next continuation piece of T from *at (room for kPieceMax + 1
// characters); false when T is used up.
bool NextPiece(const char* text, uint32_t n, uint32_t* at, char* piece);
// Appends "\"inner\"" to the string pool (the caller checked for room).
void AddToStringPool(kesdrunState& app, const char* inner);
