// Whether the bar line's jump or call can be followed, its target, and the
// jump and call stacks.
#include <cstring>

#include "execute.h"
#include "listing_fixture.h"

namespace {

class Execute : public ListingFixture {
 protected:
  void SetUp() override {
    ListingFixture::SetUp();
    app->imageBase = 0x400000;
    app->codeRva = 0x1000;
    app->codeLength = 0x1000;
    app->hasSecondCodeObject = 1;
    app->secondCodeObjectBase = 0x3000;
    app->codeExtraLength = 0x100;
  }
  // The verdict for a bar line, as the enablers take it from barLineText.
  bool Judge(const std::string& line, BranchKind kind) {
    std::memset(app->barLineText, 0, sizeof app->barLineText);
    std::strcpy(app->barLineText, line.c_str());
    return BarBranchExecutable(*app, app->barLineText, kind);
  }
  std::string Target(BranchKind kind) {
    char text[12];
    BranchTargetAddress(*app, kind, text, sizeof text);
    return text;
  }
};

struct VerdictCase {
  const char* text;  // at column 34
  bool jump, call;
  const char* target;  // where it goes when it can be followed
};

TEST_F(Execute, JudgesThe32BitLineForms) {
  const VerdictCase cases[] = {
      {"call 00401098", false, true, ":00401098"},
      {"jmp 00401050", true, false, ":00401050"},
      {"jne 00401FFF", true, false, ":00401FFF"},
      {"jcxz 00401000", true, false, ":00401000"},
      {"DWORD 00401050", true, false, ":00401050"},     // a jump-table entry
      {"call 00403010", false, true, ":00403010"},      // in the second code object
      {"loop 00401050", false, false, nullptr},         // loops are not followed
      {"jmp dword ptr [00404050]", false, false, nullptr},
      {"call dword ptr [00404054]", false, false, nullptr},
      {"jmp dword ptr [4*eax + 0040105B]", false, false, nullptr},
      {"call eax", false, false, nullptr},
      {"jmp 0010:00401000", false, false, nullptr},     // far, with a selector
      {"call 0010:00401000", false, false, nullptr},
      {"call 00402000", false, false, nullptr},         // between the code objects
      {"call 00403100", false, false, nullptr},         // past the second one
      {"jmp 00400FFF", false, false, nullptr},          // below the code
      {"call 00500000", false, false, nullptr},
      {"push 00401000", false, false, nullptr},
      {"BYTE 0", false, false, nullptr},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string line = Item32(0x401000, "E800000000", c.text);
    EXPECT_EQ(Judge(line, BranchKind::Jump), c.jump);
    EXPECT_EQ(Judge(line, BranchKind::Call), c.call);
    if (c.jump) {
      Judge(line, BranchKind::Jump);
      EXPECT_EQ(Target(BranchKind::Jump), c.target);
    }
    if (c.call) {
      Judge(line, BranchKind::Call);
      EXPECT_EQ(Target(BranchKind::Call), c.target);
    }
  }
}

TEST_F(Execute, AFarTargetIsNoAddressEvenWhereItsDigitsWouldBe) {
  // Raw code from address 0: "0000:004" would read as 4.
  app->imageBase = app->codeRva = 0;
  app->hasSecondCodeObject = 0;
  const std::string far = Item32(0x10, "EA001040000000", "jmp 0000:00401000");
  EXPECT_FALSE(Judge(far, BranchKind::Jump));
  EXPECT_TRUE(Judge(Item32(0x10, "EBEE", "jmp 00000000"), BranchKind::Jump));
}

TEST_F(Execute, LinesWithoutAnInstructionAreNotFollowed) {
  // Lines without an address, and the end line, whose text stops short of
  // column 34 even when older text still stands in the buffer behind it.
  EXPECT_FALSE(Judge("* Reference To: GetVersion, Ord:0010h in KERNEL32.dll", BranchKind::Call));
  EXPECT_FALSE(Judge("                                  |", BranchKind::Jump));
  Judge(Item32(0x401000, "E893000000", "call 00401098"), BranchKind::Call);
  const char endLine[] = ":FFFFFFFF    End Of Listing";
  std::memcpy(app->barLineText, endLine, sizeof endLine);
  EXPECT_FALSE(BarBranchExecutable(*app, app->barLineText, BranchKind::Call));
  EXPECT_FALSE(BarBranchExecutable(*app, app->barLineText, BranchKind::Jump));
  app->listingLoaded = 0;
  EXPECT_FALSE(Judge(Item32(0x401000, "E893000000", "call 00401098"), BranchKind::Call));
}

TEST_F(Execute, JudgesThe16BitLineForms) {
  app->isNeFile = 1;
  const VerdictCase cases[] = {
      {"call 02A0", false, true, ":0003.02A0"},        // near: the bar line's segment
      {"jmp 0150", true, false, ":0003.0150"},
      {"jne 01B0", true, false, ":0003.01B0"},
      {"WORD 0150", true, false, ":0003.0150"},        // a jump-table entry
      {"jmp 0002.0010", true, false, ":0002.0010"},    // the listing's address form
      {"call 0001.0000", false, true, ":0001.0000"},
      {"jmp 0010:01A0", false, false, nullptr},        // far, with a selector
      {"call 0010:01A0", false, false, nullptr},
      {"loop 01B0", false, false, nullptr},
      {"jmp word ptr [bx+0010]", false, false, nullptr},
      {"call word ptr [0040]", false, false, nullptr},
      {"jmp ax", false, false, nullptr},
      {"call 00001234", false, false, nullptr},        // 32-bit operand under 66h
      {"DWORD 00401050", false, false, nullptr},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string line = Item16(3, 0x01A0, "E8FD00", c.text);
    EXPECT_EQ(Judge(line, BranchKind::Jump), c.jump);
    EXPECT_EQ(Judge(line, BranchKind::Call), c.call);
    if (c.jump || c.call) {
      BranchKind kind = c.jump ? BranchKind::Jump : BranchKind::Call;
      Judge(line, kind);
      EXPECT_EQ(Target(kind), c.target);
    }
  }
  // Raw 16-bit code reads the same forms.
  app->isNeFile = 0;
  app->rawBinary16 = 1;
  EXPECT_TRUE(Judge(Item16(1, 0x0100, "EB02", "jmp 0104"), BranchKind::Jump));
  EXPECT_EQ(Target(BranchKind::Jump), ":0001.0104");
}

class Stacks : public Execute {
 protected:
  // Executes from `line` (on the bar, row 0) to wherever; `found` says
  // whether the target exists.
  bool Run(BranchKind kind, uint32_t line, bool found = true) {
    app->topLine = line;
    app->barRow = 0;
    return ExecuteBranch(*app, kind, [&](const char* target) {
      wentTo = target;
      if (found) app->topLine = line + 1000;
      return found;
    });
  }
  std::string wentTo;
};

TEST_F(Stacks, JumpsAndCallsComeBackInOrder) {
  Judge(Item32(0x401000, "E9FB0F0000", "jmp 00401050"), BranchKind::Jump);
  ASSERT_TRUE(Run(BranchKind::Jump, 10));
  EXPECT_EQ(wentTo, ":00401050");
  Run(BranchKind::Jump, 20);
  EXPECT_EQ(app->jumpDepth, 2);
  EXPECT_TRUE(CanReturnFromJump(*app));
  EXPECT_FALSE(CanReturnFromCall(*app));

  app->barRow = 3;
  ASSERT_TRUE(ReturnFromJump(*app));
  EXPECT_EQ(app->topLine, 17u);  // line 20 comes back onto the bar
  EXPECT_EQ(app->jumpDepth, 1);

  // A call, then two jumps inside it, then the return from the call: the
  // jumps made inside are gone, the one made before stays.
  Judge(Item32(0x401000, "E893000000", "call 00401098"), BranchKind::Call);
  Run(BranchKind::Call, 30);
  EXPECT_EQ(wentTo, ":00401098");
  EXPECT_FALSE(CanReturnFromJump(*app));  // no jump at this call level yet
  // Nor does a Ctrl+Left that comes before its enabler had a say take the
  // jump made before the call.
  EXPECT_FALSE(ReturnFromJump(*app));
  EXPECT_EQ(app->jumpDepth, 1);
  Run(BranchKind::Jump, 40);
  Run(BranchKind::Jump, 50);
  EXPECT_TRUE(CanReturnFromJump(*app));
  EXPECT_EQ(app->jumpDepth, 3);
  app->barRow = 5;
  ASSERT_TRUE(ReturnFromCall(*app));
  EXPECT_EQ(app->topLine, 25u);
  EXPECT_EQ(app->callDepth, 0);
  EXPECT_EQ(app->jumpDepth, 1);
  EXPECT_TRUE(CanReturnFromJump(*app));  // the jump before the call
  ASSERT_TRUE(ReturnFromJump(*app));
  EXPECT_EQ(app->topLine, 5u);
  EXPECT_FALSE(CanReturnFromJump(*app));
  EXPECT_FALSE(ReturnFromJump(*app));
  EXPECT_FALSE(ReturnFromCall(*app));
  EXPECT_EQ(app->topLine, 5u);
}

TEST_F(Stacks, AFullStackReplacesItsNewestEntry) {
  for (uint32_t i = 1; i <= 499; ++i) Run(BranchKind::Jump, i);
  EXPECT_EQ(app->jumpDepth, 499);
  Run(BranchKind::Jump, 7777);
  EXPECT_EQ(app->jumpDepth, 499);
  ASSERT_TRUE(ReturnFromJump(*app));
  EXPECT_EQ(app->topLine, 7777u);
  ASSERT_TRUE(ReturnFromJump(*app));
  EXPECT_EQ(app->topLine, 498u);

  for (uint32_t i = 1; i <= 400; ++i) Run(BranchKind::Call, i);
  EXPECT_EQ(app->callDepth, 399);
  ASSERT_TRUE(ReturnFromCall(*app));
  EXPECT_EQ(app->topLine, 400u);
}

TEST_F(Stacks, AFailedExecuteLeavesTheStacksAsTheyWere) {
  for (uint32_t i = 1; i <= 499; ++i) Run(BranchKind::Jump, i);
  for (uint32_t i = 1; i <= 399; ++i) Run(BranchKind::Call, i);
  EXPECT_FALSE(Run(BranchKind::Jump, 5555, false));
  EXPECT_FALSE(Run(BranchKind::Call, 6666, false));
  EXPECT_EQ(app->jumpDepth, 499);
  EXPECT_EQ(app->jumpStack[499], 499);
  EXPECT_EQ(app->callDepth, 399);
  EXPECT_EQ(app->callStack[399], 399);
  EXPECT_EQ(app->callJumpDepths[399], 499);
  // Below the cap, too.
  app->jumpDepth = 3;
  EXPECT_FALSE(Run(BranchKind::Jump, 5555, false));
  EXPECT_EQ(app->jumpDepth, 3);
  EXPECT_EQ(app->jumpStack[4], 4);
}

}  // namespace
