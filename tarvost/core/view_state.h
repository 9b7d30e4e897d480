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
  // Verdicts the enablers cache for the Right and Left keys.
  int32_t barJumpValid = 0;
  int32_t barCallValid = 0;
  int32_t canReturnFromCall = 0;
  int32_t canReturnFromJump = 0;
};
