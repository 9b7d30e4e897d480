// Operand decoders: texts, results (index advanced over SIB, displacement
// and immediate, not over the ModR/M byte) and the records they leave.
#include <cstring>
#include <string>

#include "decoder_fixture.h"
#include "decoder_util.h"

namespace {

// Checks the operand decoders one call at a time, below the choice of a mnemonic. Most tests are
// tables of these rows: Run loads a row's bytes, puts its operand size and segment text into app,
// calls its decoder on index 0 and compares both operand texts and the returned index. The later
// tests call decoders directly, because they look at records and flags in app for which a row has
// no column. The last one feeds finished operand texts to WriteOperands. App keeps its state
// between calls within a test, so the tests reset the records whose old values would blur a check.
struct OperandCase {
  const char* name;
  OperandDecoder decoder;
  const char* bytes;  // from the opcode byte (index 0) on
  int word16;         // 1: the 16-bit operand size is in force
  // Put into app before the call, since the bytes hold no prefix. The expected text of a memory
  // operand carries it directly before the bracket.
  const char* segment;
  const char* rm;
  const char* reg;  // null: the decoder leaves regOperandText alone
  // Equals the bytes taken after the ModR/M byte, so the encoding is result + 2 bytes long. 8B 84
  // 24 F8 FF FF FF has 7 bytes: one SIB and four displacement bytes after the ModR/M byte give 5.
  int32_t result;
};

// Names the failing row in the messages of Run, for example "rmword [FF 76 FC] 16-bit fs:".
std::ostream& operator<<(std::ostream& os, const OperandCase& c) {
  return os << c.name << " [" << c.bytes << "]" << (c.word16 ? " 16-bit" : "") << " " << c.segment;
}

class OperandDecoders : public DecoderFixture {
 protected:
  // Uses EXPECT, not ASSERT, so one failing row does not hide the rows behind it.
  void Run(const OperandCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const OperandCase& c = cases[i];
      Load(HexBytes(c.bytes));
      // The size flag has no meaning of its own: in mode 1 a set operandSizePrefix selects 16
      // bits, in mode 0 it selects 32. Rows rely on mode 1; EngineModeDecidesTheOperandSize covers
      // the other.
      app->engineMode = 1;
      app->operandSizePrefix = c.word16;
      std::strcpy(app->segmentOverrideText, c.segment);
      // A marker no decoder produces. It shows that a row with a null reg left the text alone, and
      // that a row with a reg text really had it written by this call and not by the row before.
      std::strcpy(app->regOperandText, "untouched");
      EXPECT_EQ(c.decoder(*app, 0), c.result) << c;
      EXPECT_STREQ(app->rmOperandText, c.rm) << c;
      EXPECT_STREQ(app->regOperandText, c.reg ? c.reg : "untouched") << c;
    }
  }
};

// The count comes from sizeof, so the argument must be the array itself; a pointer to the first
// row would give a wrong count.
#define RUN(cases) Run(cases, sizeof(cases) / sizeof(cases[0]))

// Displacements print as sign and magnitude, with two digits for 8 bits and eight for 32: F8
// becomes -08. The lowest values are their own negation and must still print as -80 and -80000000.
// A zero displacement stays visible here as +00.
TEST_F(OperandDecoders, ModRmWithThirtyTwoBitAddressing) {
  // In 8B 45 F8 the ModR/M byte 45 is 01 000 101: an 8-bit displacement, register eax, base ebp.
  // With mod 00 the same r/m value 101 means a bare 32-bit address instead, as in 8B 05. The
  // segment register field has two values without a register, and F8 (field 7) gives "xx". The
  // sreg rows name a register operand ax even at 32-bit size.
  const OperandCase cases[] = {
      {"word", DecodeModRmWordAddr32, "8B 45 F8", 0, "", "[ebp-08]", "eax", 1},
      {"word", DecodeModRmWordAddr32, "8B 45 08", 0, "", "[ebp+08]", "eax", 1},
      {"word", DecodeModRmWordAddr32, "8B 85 F8 FF FF FF", 0, "", "[ebp-00000008]", "eax", 4},
      {"word", DecodeModRmWordAddr32, "8B 83 00 01 00 00", 0, "", "[ebx+00000100]", "eax", 4},
      {"word", DecodeModRmWordAddr32, "8B 46 80", 0, "", "[esi-80]", "eax", 1},
      {"word", DecodeModRmWordAddr32, "8B 46 00", 0, "", "[esi+00]", "eax", 1},
      {"word", DecodeModRmWordAddr32, "8B 86 00 00 00 80", 0, "", "[esi-80000000]", "eax", 4},
      {"word", DecodeModRmWordAddr32, "8B C1", 1, "", "cx", "ax", 0},
      {"word", DecodeModRmWordAddr32, "8B 07", 0, "", "[edi]", "eax", 0},
      {"word", DecodeModRmWordAddr32, "8B 05 78 56 34 12", 0, "", "[12345678]", "eax", 4},
      {"word", DecodeModRmWordAddr32, "8B 5B 10", 0, "es:", "es:[ebx+10]", "ebx", 1},
      {"word", DecodeModRmWordAddr32, "8B 84 24 F8 FF FF FF", 0, "", "[esp - 00000008]", "eax", 5},
      {"byte", DecodeModRmByteAddr32, "8A E4", 0, "", "ah", "ah", 0},
      {"byte", DecodeModRmByteAddr32, "8A C1", 0, "", "cl", "al", 0},
      {"byte", DecodeModRmByteAddr32, "8A 4D 08", 1, "", "[ebp+08]", "cl", 1},
      {"sreg", DecodeModRmSregAddr32, "8C F8", 0, "", "ax", "xx", 0},
      {"sreg", DecodeModRmSregAddr32, "8C E0", 0, "", "ax", "fs", 0},
      {"sreg", DecodeModRmSregAddr32, "8E 5D 08", 1, "", "[ebp+08]", "ds", 1},
  };
  RUN(cases);
}

// Terms inside a SIB operand are set apart by blanks, unlike plain ModR/M texts, and a zero
// displacement is dropped: 8B 44 24 00 gives [esp], yet still takes its displacement byte.
TEST_F(OperandDecoders, SibForms) {
  // SIB byte 8D is 10 001 101: scale 4, index ecx, base ebp. Index 100 means no index, whatever
  // the scale. Base 101 under mod 00 means no base but a 32-bit displacement, so 85 gives [4*eax +
  // 12345678] and 25 a bare address; under mod 01 and 10 it is ebp again.
  const OperandCase cases[] = {
      // mod 00
      {"sib", DecodeModRmWordAddr32, "8B 04 24", 0, "", "[esp]", "eax", 1},
      {"sib", DecodeModRmWordAddr32, "8B 04 20", 0, "", "[eax]", "eax", 1},
      {"sib", DecodeModRmWordAddr32, "8B 04 25 78 56 34 12", 0, "", "[12345678]", "eax", 5},
      {"sib", DecodeModRmWordAddr32, "8B 04 85 78 56 34 12", 0, "", "[4*eax + 12345678]", "eax", 5},
      {"sib", DecodeModRmWordAddr32, "8B 04 08", 0, "", "[eax + ecx]", "eax", 1},
      {"sib", DecodeModRmWordAddr32, "8B 04 F3", 0, "", "[ebx + 8*esi]", "eax", 1},
      {"sib", DecodeModRmWordAddr32, "8B 04 50", 0, "", "[eax + 2*edx]", "eax", 1},
      {"sib", DecodeModRmWordAddr32, "8B 04 E0", 0, "", "[eax]", "eax", 1},  // index 100, scale ignored
      // mod 01
      {"sib8", DecodeModRmWordAddr32, "8B 44 24 08", 0, "", "[esp + 08]", "eax", 2},
      {"sib8", DecodeModRmWordAddr32, "8B 44 24 00", 0, "", "[esp]", "eax", 2},
      {"sib8", DecodeModRmWordAddr32, "8B 44 60 F8", 0, "", "[eax - 08]", "eax", 2},
      {"sib8", DecodeModRmWordAddr32, "8B 44 8D F8", 0, "", "[ebp + 4*ecx - 08]", "eax", 2},
      {"sib8", DecodeModRmWordAddr32, "8B 44 3E 00", 0, "", "[esi + edi]", "eax", 2},
      {"sib8", DecodeModRmWordAddr32, "8B 44 24 80", 0, "", "[esp - 80]", "eax", 2},
      // mod 10
      {"sib32", DecodeModRmWordAddr32, "8B 84 50 00 01 00 00", 0, "", "[eax + 2*edx + 00000100]", "eax", 5},
      {"sib32", DecodeModRmWordAddr32, "8B 84 8D F0 FF FF FF", 0, "", "[ebp + 4*ecx - 00000010]", "eax", 5},
      {"sib32", DecodeModRmWordAddr32, "8B 84 20 F0 FF FF FF", 0, "", "[eax - 00000010]", "eax", 5},
      {"sib32", DecodeModRmWordAddr32, "8B 84 24 00 00 00 80", 0, "", "[esp - 80000000]", "eax", 5},
      {"sib32", DecodeModRmWordAddr32, "8B 84 24 00 00 00 00", 0, "", "[esp]", "eax", 5},
      // the segment text stands after the size word
      {"sib", DecodeRmWordAddr32, "FF 24 85 78 56 34 12", 0, "cs:", "dword ptr cs:[4*eax + 12345678]", nullptr, 5},
  };
  RUN(cases);
}

// A memory operand needs "dword ptr", "word ptr" or "byte ptr", because no register operand shows
// its size; a register operand shows it by its own name. The FPU decoder adds no size word, and
// the 16-bit operand size does not alter its text.
TEST_F(OperandDecoders, SingleOperandForms) {
  const OperandCase cases[] = {
      {"rmword", DecodeRmWordAddr32, "FF 45 08", 0, "", "dword ptr [ebp+08]", nullptr, 1},
      {"rmword", DecodeRmWordAddr32, "FF 45 08", 1, "", "word ptr [ebp+08]", nullptr, 1},
      {"rmword", DecodeRmWordAddr32, "FF D0", 0, "", "eax", nullptr, 0},
      {"rmword", DecodeRmWordAddr32, "FF D0", 1, "", "ax", nullptr, 0},
      {"rmword", DecodeRmWordAddr32, "FF 15 78 56 34 12", 0, "", "dword ptr [12345678]", nullptr, 4},
      {"rmword", DecodeRmWordAddr32, "FF 76 FC", 1, "fs:", "word ptr fs:[esi-04]", nullptr, 1},
      {"rmbyte", DecodeRmByteAddr32, "FE C3", 0, "", "bl", nullptr, 0},
      {"rmbyte", DecodeRmByteAddr32, "FE 04 04", 0, "", "byte ptr [esp + eax]", nullptr, 1},
      {"fpu", DecodeFpuMemAddr32, "D8 05 78 56 34 12", 0, "", "[12345678]", nullptr, 4},
      {"fpu", DecodeFpuMemAddr32, "D8 45 F8", 1, "ds:", "ds:[ebp-08]", nullptr, 1},
  };
  RUN(cases);
}

// The immediate lies behind SIB byte and displacement, so its position depends on the operand
// before it. It is written to regOperandText, where the two-operand decoders put the register.
TEST_F(OperandDecoders, ImmediateForms) {
  // Sign extension separates the 8-bit forms: for 83 the byte FF widens to FFFFFFFF or FFFF and 7F
  // to 007F, while a shift count keeps two digits at either size. In the longest row one SIB, four
  // displacement and four immediate bytes add up to 9.
  const OperandCase cases[] = {
      {"rmb8", DecodeRmByteImm8Addr32, "80 00 05", 0, "", "byte ptr [eax]", "05", 1},
      {"rmb8", DecodeRmByteImm8Addr32, "80 45 10 FF", 0, "", "byte ptr [ebp+10]", "FF", 2},
      {"rmb8", DecodeRmByteImm8Addr32, "80 C0 05", 0, "", "al", "05", 1},
      {"rmb8", DecodeRmByteImm8Addr32, "80 05 78 56 34 12 07", 0, "", "byte ptr [12345678]", "07", 5},
      {"rmw", DecodeRmWordImmAddr32, "81 80 10 00 00 00 34 12 00 00", 0, "", "dword ptr [eax+00000010]", "00001234", 8},
      {"rmw", DecodeRmWordImmAddr32, "81 C0 FF FF", 1, "", "ax", "FFFF", 2},
      {"rmw", DecodeRmWordImmAddr32, "81 84 8D F0 FF FF FF 78 56 34 12", 0, "", "dword ptr [ebp + 4*ecx - 00000010]", "12345678", 9},
      {"rmw8", DecodeRmWordImm8Addr32, "83 00 FF", 0, "", "dword ptr [eax]", "FFFFFFFF", 1},
      {"rmw8", DecodeRmWordImm8Addr32, "83 00 FF", 1, "", "word ptr [eax]", "FFFF", 1},
      {"rmw8", DecodeRmWordImm8Addr32, "83 C0 7F", 1, "", "ax", "007F", 1},
      {"rmw8", DecodeRmWordImm8Addr32, "83 C0 F0", 0, "", "eax", "FFFFFFF0", 1},
      {"count", DecodeRmWordCount8Addr32, "C1 E0 04", 0, "", "eax", "04", 1},
      {"count", DecodeRmWordCount8Addr32, "C1 E0 04", 1, "", "ax", "04", 1},
      {"count", DecodeRmWordCount8Addr32, "C1 20 04", 1, "", "word ptr [eax]", "04", 1},
      {"count", DecodeRmWordCount8Addr32, "C1 64 24 04 FF", 0, "", "dword ptr [esp + 04]", "FF", 3},
  };
  RUN(cases);
}

// Address size and operand size are independent: 8B 46 F8 reads [bp-08] into eax or ax, depending
// on the size flag alone.
TEST_F(OperandDecoders, SixteenBitAddressing) {
  // The r/m field picks fixed register pairs, and no SIB byte exists. Under mod 00, r/m 110 is a
  // bare 16-bit address and not [bp], hence [1000] for 8A 06 00 10. 16-bit displacements are
  // signed too: 00 80 is 8000h and prints as -8000.
  const OperandCase cases[] = {
      {"b16", DecodeModRmByteAddr16, "8A 46 F8", 0, "", "[bp-08]", "al", 1},
      {"b16", DecodeModRmByteAddr16, "8A 06 00 10", 0, "", "[1000]", "al", 2},
      {"b16", DecodeModRmByteAddr16, "8A 86 F8 FF", 0, "", "[bp-0008]", "al", 2},
      {"b16", DecodeModRmByteAddr16, "8A 07", 0, "", "[bx]", "al", 0},
      {"b16", DecodeModRmByteAddr16, "8A 80 00 80", 0, "", "[bx+si-8000]", "al", 2},
      {"b16", DecodeModRmByteAddr16, "8A 41 7F", 0, "ss:", "ss:[bx+di+7F]", "al", 1},
      {"b16", DecodeModRmByteAddr16, "8A 02", 0, "", "[bp+si]", "al", 0},
      {"b16", DecodeModRmByteAddr16, "8A 1B", 0, "", "[bp+di]", "bl", 0},
      {"b16", DecodeModRmByteAddr16, "8A 64 01", 0, "", "[si+01]", "ah", 1},
      {"b16", DecodeModRmByteAddr16, "8A 6D 80", 0, "", "[di-80]", "ch", 1},
      {"b16", DecodeModRmByteAddr16, "8A F1", 0, "", "cl", "dh", 0},
      {"w16", DecodeModRmWordAddr16, "8B 46 F8", 0, "", "[bp-08]", "eax", 1},
      {"w16", DecodeModRmWordAddr16, "8B 46 F8", 1, "", "[bp-08]", "ax", 1},
      {"w16", DecodeModRmWordAddr16, "8B C1", 1, "", "cx", "ax", 0},
      {"s16", DecodeModRmSregAddr16, "8C D8", 0, "", "ax", "ds", 0},
      {"s16", DecodeModRmSregAddr16, "8E 86 F8 FF", 0, "", "[bp-0008]", "es", 2},
      {"s16", DecodeModRmSregAddr16, "8E F0", 0, "", "ax", "xx", 0},
  };
  RUN(cases);
}

// Two records are kept apart: the two-operand decoder stores the address itself, while the
// single-operand and FPU decoders raise directAddressFlag, and the former leaves lastDirectAddress
// alone.
TEST_F(OperandDecoders, DirectAddressAndJumpTableRecords) {
  Load(HexBytes("8B 05 78 56 34 12"));
  app->lastDirectAddress = 0;
  DecodeModRmWordAddr32(*app, 0);
  EXPECT_EQ(app->lastDirectAddress, 0x12345678u);
  EXPECT_EQ(app->directAddressFlag, 0);  // only the single-operand members raise it

  Load(HexBytes("FF 15 78 56 34 12"));
  app->lastDirectAddress = 0;
  DecodeRmWordAddr32(*app, 0);
  EXPECT_EQ(app->directAddressFlag, 1);
  EXPECT_EQ(app->lastDirectAddress, 0u);

  // FF 15 has just raised the flag; unless it is lowered here, the check after the FPU decoder
  // could pass without that decoder doing anything.
  app->directAddressFlag = 0;
  Load(HexBytes("D9 05 78 56 34 12"));
  DecodeFpuMemAddr32(*app, 0);
  EXPECT_EQ(app->directAddressFlag, 1);

  // The indexed table form captures its start only while armed.
  struct TableCase {
    const char* bytes;
    // 1 is armed, 2 means a start has been captured, and 0 is idle.
    int32_t stateBefore;
    int32_t stateAfter;
    uint32_t start;
  };
  // In the first row ModR/M 24 has mod 00 and asks for a SIB byte; 85 means index eax times 4 with
  // no base. The displacement 12345678 is then the table's start. With a base register, as in the
  // mod 01 and mod 10 rows, the displacement alone is no table address, so the state stays armed.
  const TableCase tables[] = {
      {"FF 24 85 78 56 34 12", 1, 2, 0x12345678},
      {"FF 24 85 78 56 34 12", 0, 0, 0},
      {"FF 24 25 78 56 34 12", 1, 1, 0},  // no index
      {"FF 64 85 10", 1, 1, 0},           // mod 01
      {"FF A4 85 78 56 34 12", 1, 1, 0},  // mod 10
  };
  for (const TableCase& t : tables) {
    Load(HexBytes(t.bytes));
    app->jumpTableState = t.stateBefore;
    // Cleared for every row, or the start captured by the first would still stand there for the
    // rows that expect 0.
    app->jumpTableStarts[0] = 0;
    DecodeRmWordAddr32(*app, 0);
    EXPECT_EQ(app->jumpTableState, t.stateAfter) << t.bytes;
    EXPECT_EQ(app->jumpTableStarts[0], t.start) << t.bytes;
  }
}

TEST_F(OperandDecoders, ImmediateFlagsAndWordRecords) {
  Load(HexBytes("81 80 10 00 00 00 34 12 00 00"));
  DecodeRmWordImmAddr32(*app, 0);
  EXPECT_EQ(app->pendingMenuRefImm, 1);
  EXPECT_EQ(app->pendingDialogRefImm, 1);
  EXPECT_EQ(app->stringRefImm32, 1);

  // The 32-bit immediate raised all three; they are lowered by hand so that the sum below shows
  // what the 16-bit immediate does.
  app->pendingMenuRefImm = app->pendingDialogRefImm = app->stringRefImm32 = 0;
  Load(HexBytes("81 C0 FF FF"));
  app->operandSizePrefix = 1;
  DecodeRmWordImmAddr32(*app, 0);
  EXPECT_EQ(app->pendingMenuRefImm + app->pendingDialogRefImm + app->stringRefImm32, 0);

  // The 16-bit decoders keep a 16-bit displacement or address.
  Load(HexBytes("8A 06 34 12"));
  DecodeModRmByteAddr16(*app, 0);
  EXPECT_EQ(app->lastWordOperand, 0x1234);
  Load(HexBytes("8A 86 F8 FF"));
  DecodeModRmByteAddr16(*app, 0);
  // The record holds the raw 16 bits, although the operand text shows the same displacement as
  // -0008.
  EXPECT_EQ(app->lastWordOperand, 0xFFF8);
  Load(HexBytes("8A 46 10"));
  DecodeModRmByteAddr16(*app, 0);
  // The expected value is left over from the decode before, so the order of these decodes matters.
  EXPECT_EQ(app->lastWordOperand, 0xFFF8);  // an 8-bit displacement is not kept
}

TEST_F(OperandDecoders, EngineModeDecidesTheOperandSize) {
  // The 16-bit pass: 16-bit names by default, 32-bit under 66h.
  Load(HexBytes("8B C1"));
  app->engineMode = 0;
  app->operandSizePrefix = 0;
  DecodeModRmWordAddr32(*app, 0);
  EXPECT_STREQ(app->rmOperandText, "cx");
  // The same bytes are decoded again with just the flag changed, so the new name can come from
  // nothing else.
  app->operandSizePrefix = 1;
  DecodeModRmWordAddr32(*app, 0);
  EXPECT_STREQ(app->rmOperandText, "ecx");
}

TEST_F(OperandDecoders, OperandsAreCutToEightyCharacters) {
  // The operands behind the mnemonic, "op1, op2", hold at most 80
  // characters; a cut may fall inside the ", " between them.
  struct Case {
    // The longest first text, 85 characters, needs 86 in rmOperandText with its terminator.
    size_t first, second;  // lengths of the two operand texts (0: no second)
    const char* tail;      // the end of the text written
    size_t length;         // its length after "mov "
  };
  // The separator counts toward the 80. With 78 + 3, the a's and ", " fill the room and no b fits;
  // with 79 + 3 the comma survives without its blank. 40 + 60 keeps 38 b's, 7 + 73 loses two, and
  // 8 + 70 fits exactly. An empty first text still gets its separator.
  const Case cases[] = {
      {3, 0, "aaa", 3},          {3, 3, "aaa, bbb", 8},     {80, 0, "aaa", 80},
      {85, 0, "aaa", 80},        {80, 3, "aaa", 80},        {79, 3, "aa,", 80},
      {78, 3, "a, ", 80},        {77, 3, ", b", 80},        {40, 60, "bbb", 80},
      {0, 5, ", bbbbb", 7},      {7, 73, "bbb", 80},        {8, 70, "bbb", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " + " << c.second);
    // Stale text after each operand's end must not reach the result.
    std::memset(app->rmOperandText, 'x', sizeof app->rmOperandText);
    std::memset(app->regOperandText, 'y', sizeof app->regOperandText);
    std::memset(app->rmOperandText, 'a', c.first);
    app->rmOperandText[c.first] = '\0';
    std::memset(app->regOperandText, 'b', c.second);
    app->regOperandText[c.second] = '\0';
    // With the buffer full of z, a missing terminator shows up as a wrong length.
    std::memset(app->instructionText, 'z', sizeof app->instructionText);
    decoder::WriteOperands(*app, "mov ", app->rmOperandText, c.second ? app->regOperandText : nullptr);
    const std::string text = app->instructionText;
    // ASSERT, because on a text shorter than its expected tail the subtraction below would wrap
    // and substr would throw.
    ASSERT_EQ(text.size(), 4 + c.length);
    EXPECT_EQ(text.substr(0, 4), "mov ");
    EXPECT_EQ(text.substr(text.size() - std::strlen(c.tail)), c.tail);
  }
  // Texts of the caller's own are taken as they are.
  decoder::WriteOperands(*app, "add ", "eax", "0000000C");
  EXPECT_STREQ(app->instructionText, "add eax, 0000000C");
}

}  // namespace
