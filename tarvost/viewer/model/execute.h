// Following the listing like a program: whether the bar line holds a jump
// or a call that can be followed (a literal target inside the code), its
// target, and the jump and call stacks behind Execute Jump, Execute Call
// and the two returns.
//
// The bar line is parsed by its columns: the address column first, the
// instruction text at column 34, the operand after the first blank there.
// Jump-table entry lines ("DWORD %08X", "WORD %04X") count as jumps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "app_state.h"

enum class BranchKind { Jump, Call };

// Whether `barLine` holds a jump (or call) that can be followed; on yes its
// target stands in jumpTargetText (a 32-bit call's in callTargetText).
bool BarBranchExecutable(kesdrunState& app, const char* barLine, BranchKind kind);

// The address text to go to for the target found last: ":" and the 8
// (32-bit) or 9 (16-bit) characters of the target. `out` holds 12.
void BranchTargetAddress(const kesdrunState& app, BranchKind kind, char* out, size_t size);

// Execute Jump or Execute Call to the target found last: `go` moves the
// view to an address text and says whether it was found. On success the
// line left (the bar line before) goes on the stack, whose top entry a full
// stack replaces; a failed execute leaves both stacks as they were.
bool ExecuteBranch(kesdrunState& app, BranchKind kind, const std::function<bool(const char*)>& go);

// A jump was made since the current call level was entered.
bool CanReturnFromJump(const kesdrunState& app);
bool CanReturnFromCall(const kesdrunState& app);

// Back to the line of the last jump (or call): it comes onto the bar. A
// return from a call drops the jumps made inside it. False when the stack
// is empty, and for a jump when none was made at the current call level.
bool ReturnFromJump(kesdrunState& app);
bool ReturnFromCall(kesdrunState& app);
