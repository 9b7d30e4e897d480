/*
 * Sets up the main frame: a client window is settled before the base constructor receives it, and
 * the window class gets a light-grey background.
 */
#include "sdi_dec_frame.h"

#include "kesdrun_window.h"

namespace {
TWindow* ClientOrListing(TWindow* client) {
  return client ? client : new kesdrunWindow(nullptr, "", nullptr);
}
}  // namespace

SDIDecFrame::SDIDecFrame(TWindow* parent, const char* title, TWindow* client,
                         bool trackMenuSelection, HINSTANCE)
    : TDecoratedFrame(parent, title, ClientOrListing(client), trackMenuSelection) {}

void SDIDecFrame::GetWindowClass(WNDCLASSA& wc) {
  // The base fills the structure first, so the brush set afterwards stays.
  TDecoratedFrame::GetWindowClass(wc);
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
}
