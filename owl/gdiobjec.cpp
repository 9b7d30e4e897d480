/*
 * Defines the shared colours, makes fonts from point sizes and bitmaps to match a DC, and has a
 * memory DC restore its first bitmap before it is deleted.
 */
#include "gdiobjec.h"

#include <cstring>

#include "dc.h"

const TColor TColor::Black(0, 0, 0);
const TColor TColor::White(255, 255, 255);
const TColor TColor::LtGray(192, 192, 192);
const TColor TColor::LtRed(255, 0, 0);
const TColor TColor::LtBlue(0, 0, 255);
const TColor TColor::LtCyan(0, 255, 255);
const TColor TColor::LtGreen(0, 255, 0);

namespace {
HFONT PointFont(const char* face, int pointSize) {
  HDC screen = ::GetDC(nullptr);
  // A negative height asks for character height without internal leading: 10 points at 96 dots per
  // inch give -13.
  int height = -::MulDiv(pointSize, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
  ::ReleaseDC(nullptr, screen);
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  if (face) ::lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  return ::CreateFontIndirectA(&lf);
}
}  // namespace

TFont::TFont(const char* face, int pointSize) : TGdiObject(PointFont(face, pointSize)) {}

TBitmap::TBitmap(const TDC& dc, int width, int height)
    : TGdiObject(::CreateCompatibleBitmap(dc, width, height)) {}

int TBitmap::Width() const {
  BITMAP bm{};
  // A handle that cannot be read gives 0.
  return ::GetObjectA(handle_, sizeof bm, &bm) ? bm.bmWidth : 0;
}

int TBitmap::Height() const {
  BITMAP bm{};
  return ::GetObjectA(handle_, sizeof bm, &bm) ? bm.bmHeight : 0;
}

TMemoryDC::~TMemoryDC() {
  if (!handle_) return;
  if (originalBitmap_) ::SelectObject(handle_, originalBitmap_);
  ::DeleteDC(handle_);
}

void TMemoryDC::SelectBitmap(HBITMAP bitmap) {
  HGDIOBJ old = ::SelectObject(handle_, bitmap);
  // Only the first bitmap replaced is the DC's own; later ones came from callers and must not
  // overwrite it.
  if (!originalBitmap_) originalBitmap_ = old;
}
