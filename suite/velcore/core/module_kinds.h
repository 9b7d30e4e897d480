// Module kinds, the numbered messages the readers raise, and the bits of a
// dependency row's item data. The numbers are shared with the programs (they
// are resource ids in velcore's string table and bitmaps).
#pragma once

#include <cstdint>

namespace velcore {

enum ModuleKind : int {
  kKindNeExecutable = 5100,
  kKindNeLibrary = 5101,
  kKindPeExecutable = 5102,
  kKindPeLibrary = 5103,
  kKindOs2 = 5104,
  kKindLx = 5105,
  kKindNeDriver = 5106,
  kKindPeDriver = 5107,
  kKindVbx = 5108,
  kKindOcx = 5109,
  kKindFont = 5110,
  kKindMissing = 5111,
};
// What the header test gives for an LE file: the message that refuses it.
constexpr int kExeTypeLe = 20;

// Numbered messages of velcore's string table used by the readers.
enum MessageId : int {
  kMsgLeRefused = 20,
  kMsgOs2Refused = 23,
  kMsgNoMapping = 3006,
  kMsgBadImagePointer = 3007,
  kMsgModuleNotFound = 6002,
  kMsgCannotOpen = 6004,
  kMsgNoExeHeader = 6006,
  kMsgNoWindowsHeader = 6007,
  kMsgNoLinks = 6008,
  kMsgNoMemory = 6009,
  kMsgReadError = 6010,
};

// Item data of a dependency row.
constexpr uint32_t kKindIndexMask = 0x1F;
constexpr uint32_t kTreeLevelMask = 0x1FE0;
constexpr uint32_t kLastOfGroup = 0x2000;
constexpr uint32_t kFirstOfGroup = 0x4000;
constexpr uint32_t kCompulsory = 0x8000;
constexpr uint32_t kInMemory = 0x20000;

// A message a reader wants shown (unless the caller is quiet).
struct ReaderMessage {
  int id = 0;          // 0: none
  bool error = false;  // warning box ("Error") rather than information box
};

}  // namespace velcore
