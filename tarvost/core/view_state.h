// The listing view's own bookkeeping (the view position itself, topLine,
// barRow and the rest, is part of the application state).
#pragma once

#include <cstdint>

struct ViewState {
  // Scroller position at this paint, at the previous paint, and the
  // difference: it tells a key move from a line, page or thumb scroll.
  int32_t scrollPos = 0;
  int32_t lastScrollPos = 0;
  int32_t scrollDelta = 0;
  // Re-entry guard of the screen paint.
  int32_t inPaint = 0;
  // Client height at which the last height snap was tried; a frame that
  // cannot take the snapped height is not asked again for the same height.
  int32_t snapTriedHeight = -1;
  // Page range offered to printing, refreshed by every paint.
  uint32_t printFromPage = 0;
  uint32_t printToPage = 0;
  uint32_t printMinPage = 0;
  // Verdicts the enablers cache for the Right and Left keys, and the ones
  // the bar was last drawn with.
  int32_t barJumpValid = 0;
  int32_t barCallValid = 0;
  int32_t canReturnFromCall = 0;
  int32_t canReturnFromJump = 0;
  int32_t lastBarJumpValid = 0;
  int32_t lastBarCallValid = 0;
  // The listing line the executing verdicts (and their targets) belong to.
  uint32_t barVerdictLine = 0;
  // Targets of the bar line's jump (also a 16-bit call's) and 32-bit call.
  char jumpTargetText[12] = {};
  char callTargetText[9] = {};

  // Goto Code Location runs: a missing address falls back to the nearest
  // lower one.
  int32_t gotoMode = 0;
  // Where the 16-bit address walk starts.
  uint32_t neGotoEstimate = 0;

  // The code hex display's content: the address (32-bit) or segment and
  // offset (16-bit) of the top line it shows (0xFFFFFFFF forces a
  // refresh), and the re-entry guard of its fill.
  uint32_t lastHexAddress = 0xFFFFFFFFu;
  uint32_t lastHexSegment = 0;
  int32_t hexBusy = 0;
  // The data hex display: current page (from 1), page last shown, pages of
  // the data, and the data segment last shown (NE).
  int32_t datahPage = 1;
  int32_t datahShownPage = 1;
  int32_t datahPageCount = 1;
  int32_t datahShownSegment = 0;
};
