// Execute Jump, Execute Call and the two returns. The executing enablers
// judge the bar line at every idle moment; their verdicts serve the Right
// key and colour the highlight bar.
#include "kesdrun_app.h"
#include "execute.h"
#include "kesdrun_window.h"

void kesdrunApp::JudgeBarBranch(TCommandEnabler& ce, BranchKind kind, int32_t& verdict, int32_t& drawnVerdict) {
  verdict = BarBranchExecutable(*this, barLineText, kind) ? 1 : 0;
  barVerdictLine = topLine + barRow;
  ce.Enable(verdict != 0);
  if (listingLoaded && verdict != drawnVerdict) {
    drawnVerdict = verdict;
    client->Invalidate(false);
  }
}

void kesdrunApp::CeExecuteJump(TCommandEnabler& ce) {
  JudgeBarBranch(ce, BranchKind::Jump, barJumpValid, lastBarJumpValid);
}

void kesdrunApp::CeExecuteCall(TCommandEnabler& ce) {
  JudgeBarBranch(ce, BranchKind::Call, barCallValid, lastBarCallValid);
}

// A Right key that comes after the bar left the line the verdicts were
// made on, before the listing was drawn and judged again (a key held
// down), has no target of its own to follow.
bool kesdrunApp::BarVerdictCurrent() const { return barVerdictLine == topLine + barRow; }

void kesdrunApp::CmExecuteJump() {
  if (!BarVerdictCurrent()) return;
  MovePointerDown();
  ExecuteBranch(*this, BranchKind::Jump, [this](const char* target) { return GotoCodeAddress(target); });
}

void kesdrunApp::CmExecuteCall() {
  if (!BarVerdictCurrent()) return;
  MovePointerDown();
  ExecuteBranch(*this, BranchKind::Call, [this](const char* target) { return GotoCodeAddress(target); });
}

void kesdrunApp::CeReturnFromJump(TCommandEnabler& ce) {
  canReturnFromJump = CanReturnFromJump(*this) ? 1 : 0;
  ce.Enable(canReturnFromJump != 0);
}

void kesdrunApp::CeReturnFromCall(TCommandEnabler& ce) {
  canReturnFromCall = CanReturnFromCall(*this) ? 1 : 0;
  ce.Enable(canReturnFromCall != 0);
}

void kesdrunApp::CmReturnFromJump() {
  if (ReturnFromJump(*this)) client->Invalidate(true);
}

void kesdrunApp::CmReturnFromCall() {
  if (ReturnFromCall(*this)) client->Invalidate(true);
}
