// The x86 decoder's state. kesdrunState inherits it, so the listing passes
// and the opcode handlers share one set of members: the passes set the
// prefix members and read the reference flags, the handlers write the
// instruction text and the records the passes evaluate.
#pragma once

#include <cstddef>
#include <cstdint>

// Size of the per-segment jump-mark memory of the 16-bit pass: indexed by
// any 16-bit offset, FFFFh included.
constexpr uint32_t kJumpMarkMemorySize = 65536;
// Zero-filled bytes every code buffer holds after the code. Handlers never
// read past the buffer's size either; the slack keeps the texts of a
// truncated last instruction independent of stale memory.
constexpr uint32_t kCodeBufferSlack = 64;
constexpr int kJumpTableStartSlots = 30;
constexpr int kMaxJumpTableCandidates16 = 100;
// Text members: a mnemonic plus 80 characters of operands fit easily.
constexpr size_t kDecoderTextSize = 256;
constexpr size_t kOperandTextSize = 250;
// Room for any line a listing pass builds (a line holds at most 255
// characters once written).
constexpr size_t kPassLineSize = 512;

struct DecoderState {
  // --- Current instruction (set by the listing passes)
  uint8_t opcodeByte = 0;
  uint32_t instructionAddress = 0;
  // Position of the current segment in codeBuffer; byte k of the
  // instruction at index i is codeBuffer[segmentBufferOffset + i + k].
  uint32_t segmentBufferOffset = 0;
  // 1 while the 32-bit pass runs, 0 while the 16-bit pass runs.
  int32_t engineMode = 1;

  // --- Prefixes (set by the passes, never cleared by a handler)
  char segmentOverrideText[4] = {};
  int32_t operandSizePrefix = 0;
  int32_t addressSizePrefix = 0;
  int32_t segmentPrefixTaken = 0;

  // --- Texts
  char instructionText[kDecoderTextSize] = {};
  char mnemonicScratch[kDecoderTextSize] = {};
  char rmOperandText[kOperandTextSize] = {};
  char regOperandText[kOperandTextSize] = {};
  char sibOperandText[kOperandTextSize] = {};
  char sibIndexText[16] = {};
  char sibDisplacementText[16] = {};

  // --- 16-bit operand records
  uint16_t lastWordOperand = 0;
  int32_t hasWordOperand = 0;
  uint16_t lastBxValue = 0;
  // Target of the last near call or jmp with a 16-bit displacement.
  uint16_t branchTargetWord = 0;
  // The 16-bit pass's 0Fh page sets these for the source of movzx (0F B6,
  // 0F B7) before it decodes the operand; the pass clears them before every
  // instruction.
  int32_t byteSourceFlag = 0;
  int32_t wordSourceFlag = 0;

  // --- Reference records and flags for the listing passes
  uint32_t lastDirectAddress = 0;
  int32_t directAddressFlag = 0;
  int32_t directBranchFlag = 0;
  int32_t indirectBranchFlag = 0;
  int32_t indirectValueFlag = 0;
  int32_t stringRefImm32 = 0, menuRefImm32 = 0, dialogRefImm32 = 0;
  int32_t stringRefImm16 = 0, menuRefImm16 = 0, dialogRefImm16 = 0;
  int32_t stringRefImm8 = 0, menuRefImm8 = 0, dialogRefImm8 = 0;
  int32_t pendingMenuRefImm = 0, pendingDialogRefImm = 0;

  // --- 32-bit jump-table detector: 0 idle, 1 armed by jmp through r/m,
  // 2 a table start was captured into jumpTableStarts[0].
  int32_t jumpTableState = 0;
  uint32_t jumpTableStarts[kJumpTableStartSlots] = {};

  // --- 16-bit pass: current segment (number - 1) and the jump-table
  // candidates collected in its pre-processing pass.
  int32_t currentSegment = 0;
  uint16_t jumpTableCandidates16[kMaxJumpTableCandidates16] = {};
  uint32_t jumpTableCandidateState16[kMaxJumpTableCandidates16] = {};
  int32_t jumpTableCandidateCount16 = 0;

  // --- Listing passes: the line being built and the note being formatted
  char lineBuffer[kPassLineSize] = {};
  char noteLine[kPassLineSize] = {};
  // The item ends a block: two blank lines follow its line.
  int32_t dataLineFlag = 0;
  // Addresses between two code objects that have no lines (codeGapStart is
  // the last item before the gap, codeGapEnd the first after it).
  uint32_t codeGapStart = 0;
  uint32_t codeGapEnd = 0;
  // A menu or dialog reference note was written.
  int32_t menuRefFound = 0;
  int32_t dialogRefFound = 0;
  // Bytes of stringRefText in use.
  uint32_t stringRefBytes = 0;
};
