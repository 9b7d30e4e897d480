/*
 * Shared helpers for a listing pass over one kesdrunState: they reset the reference marks of menus
 * and dialogs, report an early end through the host, cut long texts into pieces, fill the string
 * pool and judge segment prefixes. CutFirstPiece takes the head of a text and returns how far it
 * got, and NextPiece walks on from a position its caller keeps. StringPoolHasRoom has to hold
 * before each AddToStringPool, which tests nothing itself.
 */
#include "pass_common.h"

#include <cstdio>
#include <cstring>

namespace {

// One "MB" in the disk message.
constexpr uint32_t kMessageMegabyte = 1024000;

constexpr const char* kUserMessageCaption = "Tarvost User Message";
constexpr const char* kCapacityMessage =
    "Tarvost could only allocate enough memory to process %lu lines of Text.\n\n"
    "The disassembly listing will not be complete and search functions may not be successful.\n\n"
    "You can free/add additional memory by closing all other programs, increasing RAM and/or virtual "
    "memory. Also be sure to have at least 150MB of free space on your working drive.\n\n"
    "If you are running Win 3.1 with Win32S, please note that Tarvost works better in Windows 95 when "
    "disassembling large files";
// The three conversions are filled in order: percent done, bytes free now, megabytes free at the
// start. Each expects an unsigned long, hence the casts at the call.
constexpr const char* kDiskMessage =
    "Disassembly is only %lu percent complete. The disassembly listing will not be complete and search "
    "functions may not be successful.\n\n"
    "There is currently %lu bytes of free space on the working drive. There was %lu MB of free space "
    "before the start of this disassembly.\n\n"
    "Be sure that you have at least 150MB or more of free disk space on your working drive before "
    "starting Tarvost.\n\n";

}  // namespace

// The records in use (the tables' counts): nothing reads the others, and
// clearing every slot of the tables would touch megabytes.
void ClearReferencedMarks(kesdrunState& app) {
  // A count may exceed the slots its table has, so each loop stops at the smaller of the two.
  const uint32_t menus = app.menuCount < kMaxMenus ? app.menuCount : kMaxMenus;
  for (uint32_t m = 0; m < menus; ++m) {
    MenuRecord& menu = app.menus[m];
    menu.referenced = 0;
    const uint32_t items = menu.itemCount < kMaxMenuItems ? menu.itemCount : kMaxMenuItems;
    for (uint32_t k = 0; k < items; ++k) menu.items[k].referenced = 0;
  }
  const uint32_t dialogs = app.dialogCount < kMaxDialogs ? app.dialogCount : kMaxDialogs;
  for (uint32_t d = 0; d < dialogs; ++d) {
    DialogRecord& dialog = app.dialogs[d];
    dialog.referenced = 0;
    const uint32_t controls = dialog.controlCount < kMaxDialogControls ? dialog.controlCount : kMaxDialogControls;
    for (uint32_t c = 0; c < controls; ++c) dialog.controls[c].referenced = 0;
  }
}

// Only tells the user; ending the pass is left to the caller.
void StopAtCapacity(kesdrunState& app, const char* status) {
  app.host->Beep();
  app.host->PassStatus(status);
  char text[1024];
  std::snprintf(text, sizeof text, kCapacityMessage, static_cast<unsigned long>(app.maxLines));
  app.host->ShowMessage(text, kUserMessageCaption, kMbOk);
}

void StopAtFailedWrite(kesdrunState& app, uint32_t percent) {
  char text[1024];
  // The start figure is divided in whole numbers: 150,000,000 bytes show as 146 MB.
  std::snprintf(text, sizeof text, kDiskMessage, static_cast<unsigned long>(percent),
                static_cast<unsigned long>(app.host->DiskFreeBytes()),
                static_cast<unsigned long>(app.diskFreeAtStart / kMessageMegabyte));
  app.host->ShowMessage(text, kUserMessageCaption, kMbOk);
}

uint32_t PassPercentage(uint32_t index, uint32_t end) {
  if (end == 0) return 0;
  // The product needs 64 bits: from index 42,949,673 on, index * 100 no longer fits in 32.
  return static_cast<uint32_t>(uint64_t(index) * 100 / end);
}

// Looks at what is already stored, not at the coming entry, so the last accepted text may end past
// kPoolTextLimit.
bool StringPoolHasRoom(const kesdrunState& app) {
  return app.stringRefText && app.stringRefOffsets && app.stringRefBytes < kPoolTextLimit &&
         app.stringRefCount < kPoolEntryLimit;
}

// text[0] counts towards the cut but is not copied. A blank at j within the window gives cut j +
// 1, and inner gets text[1] to text[j], blank included. An n of 0 or 1 leaves inner empty.
uint32_t CutFirstPiece(const char* text, uint32_t n, char* inner) {
  uint32_t cut = n;
  if (n > kPieceMin) {
    cut = kPieceMax + 1;
    for (uint32_t j = kPieceMin; j <= kPieceMax; ++j) {
      if (j >= n) {
        cut = n;
        break;
      }
      if (text[j] == ' ') {
        cut = j + 1;
        break;
      }
    }
    if (cut > n) cut = n;
  }
  const uint32_t length = cut > 0 ? cut - 1 : 0;
  std::memcpy(inner, text + 1, length);
  inner[length] = '\0';
  return cut;
}

// piece needs room for kPieceMax characters and the terminator. At the end of the text it returns
// false and leaves piece untouched.
bool NextPiece(const char* text, uint32_t n, uint32_t* at, char* piece) {
  if (*at >= n) return false;
  uint32_t taken = 0;
  while (*at < n) {
    const char c = text[(*at)++];
    piece[taken++] = c;
    if ((taken >= kPieceMin && c == ' ') || taken == kPieceMax) break;
  }
  piece[taken] = '\0';
  return true;
}

void AddToStringPool(kesdrunState& app, const char* inner) {
  const size_t length = std::strlen(inner);
  char* entry = app.stringRefText + app.stringRefBytes;
  entry[0] = '"';
  std::memcpy(entry + 1, inner, length);
  entry[length + 1] = '"';
  entry[length + 2] = '\0';
  app.stringRefOffsets[app.stringRefCount++] = app.stringRefBytes;
  // Two quotes and the terminator make the 3: Hi takes 5 bytes.
  app.stringRefBytes += static_cast<uint32_t>(length) + 3;
}

// b1 and b2 are the bytes after the prefix. 2E 40 gives true, since inc eax has no memory operand;
// 2E 8B gives false.
bool SegmentPrefixIsData(uint8_t b1, uint8_t b2) {
  // Bytes that cannot take a segment override: they have no memory operand
  // (or are prefixes and one-byte forms of their own), or, as ins, stos and
  // scas, address es:[edi] only. The string instructions that read ds:[esi]
  // (movs, cmps, lods, outs) take one for their source.
  static const struct {
    uint8_t from, to;
  } kNoOverride[] = {
      {0x04, 0x07}, {0x0C, 0x0E}, {0x14, 0x17}, {0x1C, 0x1F}, {0x24, 0x27}, {0x2C, 0x2F},
      {0x34, 0x37}, {0x3C, 0x3F}, {0x40, 0x61}, {0x64, 0x65}, {0x68, 0x68}, {0x6A, 0x6A},
      {0x6C, 0x6D}, {0x70, 0x7F}, {0x90, 0x9F}, {0xA8, 0xAB}, {0xAE, 0xBF},
  };
  // 00 00 would decode as an add to memory, which no range below covers, so zero filler needs its
  // own test.
  if (b1 == 0 && b2 == 0) return true;
  for (const auto& r : kNoOverride) {
    if (b1 >= r.from && b1 <= r.to) return true;
  }
  return false;
}
