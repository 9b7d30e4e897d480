#include "execute.h"

#include <cstdio>
#include <cstring>

#include "navigation.h"
#include "open_file.h"  // ParseHex

namespace {

// Column of the instruction text in an item line.
constexpr size_t kTextColumn = 34;
// Entries 1 to this many of each stack are used.
constexpr int32_t kMaxJumpDepth = kJumpStackSize - 1;
constexpr int32_t kMaxCallDepth = kCallStackSize - 1;

bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The address lies in one of the code objects.
bool InCode(const kesdrunState& app, uint32_t address) {
  const uint64_t start = uint64_t(app.imageBase) + app.codeRva;
  const uint64_t end = start + app.codeLength;
  if (app.hasSecondCodeObject && address >= end) {
    const uint64_t second = uint64_t(app.imageBase) + app.secondCodeObjectBase;
    return address >= second && address < second + app.codeExtraLength;
  }
  return address >= start && address < end;
}

bool Target32(kesdrunState& app, const char* operand, char* target) {
  std::snprintf(target, 9, "%.8s", operand);
  if (!IsUpperHexDigit(operand[0])) return false;  // registers, memory, "dword ptr"
  const uint32_t address = ParseHex(app, target);
  // A far target ("0010:00401000") is no address of the listing.
  return !app.hexParseError && InCode(app, address);
}

// 16-bit operands: a near target of 4 digits lies in the bar line's own
// segment; one in the listing's address form ("0003.01A0") names its
// segment; a far target with a selector ("0010:01A0") cannot be followed.
bool Target16(const char* barLine, const char* operand, char* target) {
  const size_t length = std::strlen(operand);
  if (length == 4) {
    std::snprintf(target, 12, "%.5s%.4s", barLine + 1, operand);
  } else if (length >= 9 && operand[4] == '.') {
    std::snprintf(target, 12, "%.9s", operand);
  } else {
    return false;
  }
  return IsUpperHexDigit(operand[0]);
}

int32_t AtLeastZero(int64_t v) { return v < 0 ? 0 : static_cast<int32_t>(v); }

}  // namespace

bool BarBranchExecutable(kesdrunState& app, const char* barLine, BranchKind kind) {
  if (!app.listingLoaded || !barLine || barLine[0] != ':') return false;
  // An item line has its text at column 34; a shorter line (the end of a
  // 32-bit listing) has none.
  if (std::strlen(barLine) <= kTextColumn) return false;
  const char* text = barLine + kTextColumn;
  const bool sixteen = SixteenBitListing(app);
  if (kind == BranchKind::Call) {
    if (std::strncmp(text, "call", 4) != 0) return false;
  } else if (text[0] != 'j' && text[0] != (sixteen ? 'W' : 'D')) {
    return false;
  }
  const char* blank = std::strchr(text, ' ');
  if (!blank) return false;
  const char* operand = blank + 1;
  if (sixteen) return Target16(barLine, operand, app.jumpTargetText);
  return Target32(app, operand, kind == BranchKind::Call ? app.callTargetText : app.jumpTargetText);
}

void BranchTargetAddress(const kesdrunState& app, BranchKind kind, char* out, size_t size) {
  if (SixteenBitListing(app)) {
    std::snprintf(out, size, ":%.9s", app.jumpTargetText);
  } else {
    std::snprintf(out, size, ":%.8s", kind == BranchKind::Call ? app.callTargetText : app.jumpTargetText);
  }
}

bool ExecuteBranch(kesdrunState& app, BranchKind kind, const std::function<bool(const char*)>& go) {
  const auto line = static_cast<int32_t>(app.topLine + app.barRow);
  char target[12];
  BranchTargetAddress(app, kind, target, sizeof target);
  if (!go(target)) return false;
  if (kind == BranchKind::Jump) {
    if (app.jumpDepth < kMaxJumpDepth) ++app.jumpDepth;
    app.jumpStack[app.jumpDepth] = line;
  } else {
    if (app.callDepth < kMaxCallDepth) ++app.callDepth;
    app.callStack[app.callDepth] = line;
    app.callJumpDepths[app.callDepth] = static_cast<uint16_t>(app.jumpDepth);
  }
  return true;
}

bool CanReturnFromJump(const kesdrunState& app) {
  return app.listingLoaded && app.callJumpDepths[app.callDepth] < app.jumpDepth;
}

bool CanReturnFromCall(const kesdrunState& app) { return app.listingLoaded && app.callDepth > 0; }

bool ReturnFromJump(kesdrunState& app) {
  // Never below the jumps of the current call level: the enabler's verdict
  // that Ctrl+Left goes by may be older than the last return.
  if (!CanReturnFromJump(app)) return false;
  app.topLine = static_cast<uint32_t>(AtLeastZero(int64_t(app.jumpStack[app.jumpDepth]) - app.barRow));
  --app.jumpDepth;
  return true;
}

bool ReturnFromCall(kesdrunState& app) {
  if (app.callDepth <= 0) return false;
  app.topLine = static_cast<uint32_t>(AtLeastZero(int64_t(app.callStack[app.callDepth]) - app.barRow));
  app.jumpDepth = app.callJumpDepths[app.callDepth];
  --app.callDepth;
  return true;
}
