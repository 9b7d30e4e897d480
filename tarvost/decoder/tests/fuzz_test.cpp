// Random-input driver: arbitrary bytes in buffers without slack, every
// handler of both passes' tables, every body, 0Fh page part and operand
// decoder at every position, with random prefix and pass state. Under AddressSanitizer any read outside the code buffer or
// write outside the mark memory fails the run; the contract checks below
// catch bad results and unterminated texts. Deterministic seed, fixed count.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>


#include "decoder.h"
#include "memory_host.h"

namespace {

const AddressingBody kBodies[] = {
    FormatOp80Addr16, FormatOp81Addr16, FormatOp83Addr16, FormatOp8FAddr16, FormatOpC0Addr16,
    FormatOpC1Addr16, FormatOpC6Addr16, FormatOpC7Addr16, FormatOpD0Addr16, FormatOpD1Addr16,
    FormatOpD2Addr16, FormatOpD3Addr16, FormatOpD8Addr16, FormatOpD9Addr16, FormatOpDAAddr16,
    FormatOpDBAddr16, FormatOpDCAddr16, FormatOpDDAddr16, FormatOpDEAddr16, FormatOpDFAddr16,
    FormatOpF6Addr16, FormatOpF7Addr16, FormatOpFEAddr16, FormatOpFFAddr16,
    FormatOp81Addr16Use16, FormatOp83Addr16Use16, FormatOp8FAddr16Use16, FormatOpC0Addr16Use16,
    FormatOpC1Addr16Use16, FormatOpC6Addr16Use16, FormatOpC7Addr16Use16, FormatOpD0Addr16Use16,
    FormatOpD1Addr16Use16, FormatOpD2Addr16Use16, FormatOpD3Addr16Use16, FormatOpD8Addr16Use16,
    FormatOpD9Addr16Use16, FormatOpDAAddr16Use16, FormatOpDBAddr16Use16, FormatOpDCAddr16Use16,
    FormatOpDDAddr16Use16, FormatOpDEAddr16Use16, FormatOpDFAddr16Use16, FormatFpuEscUse16,
};

const PageHandler kPageParts[] = {HandleOp0F00Use16, HandleOp0F02Use16, HandleOp0F20Use16, HandleOp0F90Use16};

const OperandDecoder kDecoders[] = {
    DecodeModRmWordAddr32,  DecodeModRmByteAddr32,   DecodeModRmSregAddr32,   DecodeRmWordAddr32,
    DecodeRmByteAddr32,     DecodeFpuMemAddr32,      DecodeSib,               DecodeSibDisp8,
    DecodeSibDisp32,        DecodeRmByteImm8Addr32,  DecodeRmWordImmAddr32,   DecodeRmWordImm8Addr32,
    DecodeRmWordCount8Addr32, DecodeModRmByteAddr16, DecodeModRmWordAddr16,   DecodeModRmSregAddr16,
    DecodeModRmWordAddr16Use16, DecodeRmWordImmAddr32Use16, DecodeRmWordImm8Addr32Use16,
    DecodeRmWordCount8Addr32Use16, DecodeRmWordAddr32Use16,
};

const char* const kSegments[] = {"", "es:", "cs:", "ss:", "ds:", "fs:", "gs:"};

// The longest instruction any handler takes: 81h with SIB, disp32 and imm32
// is 11 bytes, so its last byte is 10 bytes after the opcode.
constexpr int32_t kMaxLastByteOffset = 10;

bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

class DecoderFuzz : public ::testing::Test {
 protected:
  MemoryHost host;
  std::unique_ptr<kesdrunState> app = std::make_unique<kesdrunState>(host);
  std::mt19937 rng{20240917u};

  uint32_t Random(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); }

  void RandomState(bool markMemory) {
    app->engineMode = static_cast<int32_t>(Random(2));
    app->operandSizePrefix = static_cast<int32_t>(Random(2));
    app->addressSizePrefix = static_cast<int32_t>(Random(2));
    std::strcpy(app->segmentOverrideText, kSegments[Random(7)]);
    app->passNumber = static_cast<int32_t>(Random(2));
    app->jumpTableState = static_cast<int32_t>(Random(3));
    app->jumpTableCandidateCount16 = static_cast<int32_t>(Random(kMaxJumpTableCandidates16 + 1));
    app->lastBxValue = static_cast<uint16_t>(Random(65536));
    app->currentSegment = static_cast<int32_t>(Random(4));
    app->instructionAddress = static_cast<uint32_t>(rng());
    app->jumpMarkMemory = markMemory ? marks : nullptr;
    app->byteSourceFlag = static_cast<int32_t>(Random(2));
    app->wordSourceFlag = static_cast<int32_t>(Random(2));
  }

  void CheckTexts(const char* what, int b, int32_t index) {
    ASSERT_TRUE(Terminated(app->instructionText, sizeof app->instructionText)) << what << " " << b << " @" << index;
    ASSERT_TRUE(Terminated(app->mnemonicScratch, sizeof app->mnemonicScratch));
    ASSERT_TRUE(Terminated(app->rmOperandText, sizeof app->rmOperandText));
    ASSERT_TRUE(Terminated(app->regOperandText, sizeof app->regOperandText));
    ASSERT_TRUE(Terminated(app->sibOperandText, sizeof app->sibOperandText));
    ASSERT_GE(app->jumpTableCandidateCount16, 0);
    ASSERT_LE(app->jumpTableCandidateCount16, kMaxJumpTableCandidates16);
  }

  // Mark memory of exactly its size; handed back to the state at the end so
  // that the state frees it.
  uint8_t* marks = static_cast<uint8_t*>(host.Allocate(kJumpMarkMemorySize));
  void TearDown() override { app->jumpMarkMemory = marks; }
};

TEST_F(DecoderFuzz, ArbitraryBytesStayInsideTheBuffer) {
  const DispatchTable* const tables[] = {&CoreDispatchTable(), &Use16DispatchTable()};
  for (int round = 0; round < 8000; ++round) {
    // A buffer of exactly its length: no slack for a handler to lean on.
    uint32_t length = 1 + Random(24);
    FreeHostBuffer(*app, app->codeBuffer);
    app->codeBuffer = static_cast<uint8_t*>(host.Allocate(length));
    for (uint32_t i = 0; i < length; ++i) app->codeBuffer[i] = static_cast<uint8_t>(rng());
    app->codeBufferSize = length;
    app->segmentBufferOffset = Random(length);

    int32_t positions = static_cast<int32_t>(length - app->segmentBufferOffset);
    for (int32_t index = 0; index < positions; ++index) {
      for (const DispatchTable* table : tables) {
        for (int b = 0; b < 256; ++b) {
          if (!(*table)[b]) continue;
          RandomState(Random(2) != 0);
          if (table != tables[0]) app->engineMode = 0;
          int32_t last = (*table)[b](*app, static_cast<uint8_t>(b), index);
          ASSERT_GE(last, index) << "handler " << b;
          ASSERT_LE(last, index + kMaxLastByteOffset) << "handler " << b;
          CheckTexts("handler", b, index);
        }
      }
      for (size_t k = 0; k < sizeof kPageParts / sizeof kPageParts[0]; ++k) {
        // The page parts get the index of the second byte, the 0Fh byte
        // before it; the second byte itself may be any value.
        if (index == 0) continue;
        RandomState(Random(2) != 0);
        int32_t last = kPageParts[k](*app, static_cast<uint8_t>(rng()), index);
        ASSERT_GE(last, index - 1) << "page part " << k;
        ASSERT_LE(last, index + kMaxLastByteOffset - 1) << "page part " << k;
        CheckTexts("page part", static_cast<int>(k), index);
      }
      for (size_t k = 0; k < sizeof kBodies / sizeof kBodies[0]; ++k) {
        RandomState(Random(2) != 0);
        int32_t last = kBodies[k](*app, index);
        ASSERT_GE(last, index) << "body " << k;
        ASSERT_LE(last, index + kMaxLastByteOffset) << "body " << k;
        CheckTexts("body", static_cast<int>(k), index);
      }
      for (size_t k = 0; k < sizeof kDecoders / sizeof kDecoders[0]; ++k) {
        RandomState(false);
        int32_t result = kDecoders[k](*app, index);
        ASSERT_GE(result, index) << "decoder " << k;
        ASSERT_LE(result, index + kMaxLastByteOffset - 1) << "decoder " << k;
        CheckTexts("decoder", static_cast<int>(k), index);
      }
    }
  }
}

TEST_F(DecoderFuzz, NoCodeBufferAtAll) {
  // Without a buffer every byte reads as zero: add [eax], al.
  app->codeBuffer = nullptr;
  app->codeBufferSize = 0;
  app->jumpMarkMemory = nullptr;
  for (const DispatchTable* table : {&CoreDispatchTable(), &Use16DispatchTable()}) {
    for (int b = 0; b < 256; ++b) {
      if (!(*table)[b]) continue;
      int32_t last = (*table)[b](*app, static_cast<uint8_t>(b), 0);
      EXPECT_GE(last, 0);
    }
  }
  EXPECT_EQ(HandleOp00(*app, 0, 5), 6);
  EXPECT_STREQ(app->instructionText, "add [eax], al");
  app->engineMode = 0;
  EXPECT_EQ(HandleOp00Use16(*app, 0, 5), 6);
  EXPECT_STREQ(app->instructionText, "add [bx+si], al");
}

}  // namespace
