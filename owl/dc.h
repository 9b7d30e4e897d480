// Device contexts: TDC wraps a handle it does not own; the derived classes
// get and release theirs.
#pragma once

#include <windows.h>

#include "gdiobjec.h"
#include "geometry.h"

class TDC {
 public:
  explicit TDC(HDC handle = nullptr) : handle_(handle) {}
  TDC(const TDC&) = delete;
  TDC& operator=(const TDC&) = delete;
  virtual ~TDC() = default;
  operator HDC() const { return handle_; }
  HDC GetHandle() const { return handle_; }

  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(handle_, object); }
  HGDIOBJ SelectObject(const TGdiObject& object) { return ::SelectObject(handle_, object.GetHandle()); }
  HGDIOBJ SelectStockObject(int which) { return ::SelectObject(handle_, ::GetStockObject(which)); }
  TColor SetTextColor(TColor c) { return ::SetTextColor(handle_, c); }
  TColor SetBkColor(TColor c) { return ::SetBkColor(handle_, c); }
  int SetBkMode(int mode) { return ::SetBkMode(handle_, mode); }
  bool GetTextMetrics(TEXTMETRICA& tm) const { return ::GetTextMetricsA(handle_, &tm) != FALSE; }
  bool TextOut(int x, int y, const char* text, int len) {
    return ::TextOutA(handle_, x, y, text, len) != FALSE;
  }
  bool FillRect(const RECT& r, HBRUSH brush) { return ::FillRect(handle_, &r, brush) != 0; }
  bool BitBlt(int x, int y, int w, int h, const TDC& src, int sx, int sy, DWORD rop = SRCCOPY) {
    return ::BitBlt(handle_, x, y, w, h, src, sx, sy, rop) != FALSE;
  }
  bool MoveTo(int x, int y) { return ::MoveToEx(handle_, x, y, nullptr) != FALSE; }
  bool LineTo(int x, int y) { return ::LineTo(handle_, x, y) != FALSE; }
  bool RoundRect(const RECT& r, int cw, int ch) {
    return ::RoundRect(handle_, r.left, r.top, r.right, r.bottom, cw, ch) != FALSE;
  }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(handle_, index); }
  // A printer's context, or a recording (metafile) of drawing: not a screen.
  bool IsPrintTarget() const {
    DWORD type = ::GetObjectType(handle_);
    if (type == OBJ_ENHMETADC || type == OBJ_METADC) return true;
    int technology = ::GetDeviceCaps(handle_, TECHNOLOGY);
    return technology == DT_RASPRINTER || technology == DT_PLOTTER;
  }

 protected:
  HDC handle_;
};

// The client area of a window, not clipped to its invalid part.
class TClientDC : public TDC {
 public:
  explicit TClientDC(HWND window) : TDC(::GetDC(window)), window_(window) {}
  ~TClientDC() override {
    if (handle_) ::ReleaseDC(window_, handle_);
  }

 private:
  HWND window_;
};

// The DC of a WM_PAINT: BeginPaint ... EndPaint.
class TPaintDC : public TDC {
 public:
  explicit TPaintDC(HWND window) : window_(window) { handle_ = ::BeginPaint(window, &ps); }
  ~TPaintDC() override { ::EndPaint(window_, &ps); }
  PAINTSTRUCT ps{};

 private:
  HWND window_;
};

// A memory DC compatible with another; it puts back what was selected into
// it before it is deleted.
class TMemoryDC : public TDC {
 public:
  explicit TMemoryDC(const TDC& compatible) : TDC(::CreateCompatibleDC(compatible)) {}
  ~TMemoryDC() override;
  // Selects a bitmap, keeping the original for the destructor.
  void SelectBitmap(HBITMAP bitmap);

 private:
  HGDIOBJ originalBitmap_ = nullptr;
};
