// Drawing objects. Each owns its handle and deletes it with itself; a DC
// must no longer have it selected by then.
#pragma once

#include <windows.h>

class TDC;

// A colour as the platform keeps it (0x00BBGGRR).
class TColor {
 public:
  constexpr TColor(COLORREF value = 0) : value_(value) {}  // NOLINT: a COLORREF is a colour
  constexpr TColor(int r, int g, int b) : value_(RGB(r, g, b)) {}
  constexpr operator COLORREF() const { return value_; }
  static const TColor Black, White, LtGray, LtRed, LtBlue, LtCyan, LtGreen;

 private:
  COLORREF value_;
};

class TGdiObject {
 public:
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;
  virtual ~TGdiObject() {
    if (handle_ && owned_) ::DeleteObject(handle_);
  }
  HGDIOBJ GetHandle() const { return handle_; }
  bool IsValid() const { return handle_ != nullptr; }

 protected:
  explicit TGdiObject(HGDIOBJ handle, bool owned = true) : handle_(handle), owned_(owned) {}
  HGDIOBJ handle_;
  bool owned_;
};

class TFont : public TGdiObject {
 public:
  explicit TFont(const LOGFONTA& lf) : TGdiObject(::CreateFontIndirectA(&lf)) {}
  // A font of `pointSize` points in the default face.
  TFont(const char* face, int pointSize);
  operator HFONT() const { return static_cast<HFONT>(handle_); }
};

class TPen : public TGdiObject {
 public:
  TPen(TColor color, int width = 1, int style = PS_SOLID)
      : TGdiObject(::CreatePen(style, width, color)) {}
  operator HPEN() const { return static_cast<HPEN>(handle_); }
};

class TBrush : public TGdiObject {
 public:
  explicit TBrush(TColor color) : TGdiObject(::CreateSolidBrush(color)) {}
  // A stock brush (LTGRAY_BRUSH...): not deleted.
  static HBRUSH Stock(int which) { return static_cast<HBRUSH>(::GetStockObject(which)); }
  operator HBRUSH() const { return static_cast<HBRUSH>(handle_); }
};

class TBitmap : public TGdiObject {
 public:
  // A bitmap compatible with dc.
  TBitmap(const TDC& dc, int width, int height);
  // A bitmap resource.
  TBitmap(HINSTANCE module, int resourceId)
      : TGdiObject(::LoadBitmapA(module, MAKEINTRESOURCEA(resourceId))) {}
  operator HBITMAP() const { return static_cast<HBITMAP>(handle_); }
  int Width() const;
  int Height() const;
};
