// Windows that place and run other windows: constraint layout, the gadgets
// of a control bar (exclusive buttons, text fields, enablers of the bar's
// own frame) and a modal loop of the application.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <ostream>

#include "applicat.h"
#include "decframe.h"
#include "gadgetwi.h"
#include "layoutwi.h"

// Rectangles print in the expectations (found by argument lookup, so in
// the global namespace as TRect is).
inline std::ostream& operator<<(std::ostream& out, const TRect& r) {
  return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

class Owned : public ::testing::Test {
 protected:
  void SetUp() override { ::InitCommonControls(); }
  // A visible popup window of the given client size holding `client`.
  std::unique_ptr<TFrameWindow> Host(TWindow* client, int width, int height) {
    auto frame = std::make_unique<TFrameWindow>(nullptr, "host", client);
    frame->Attr.Style = WS_POPUP | WS_VISIBLE;
    frame->Attr.X = frame->Attr.Y = 0;
    frame->Attr.W = width;
    frame->Attr.H = height;
    EXPECT_TRUE(frame->Create());
    return frame;
  }
  TApplication application{"owl layout test"};
};

using Layout = Owned;


TRect Place(TWindow* w) {
  TRect r = w->GetWindowRect();
  ::MapWindowPoints(nullptr, w->Parent->Handle, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(Layout, ChildrenFollowTheirConstraintsWhateverOrderTheyAreGivenIn) {
  auto* layout = new TLayoutWindow(nullptr);
  auto host = Host(layout, 600, 400);
  auto* first = new TWindow(layout, nullptr);
  auto* second = new TWindow(layout, nullptr);
  first->Create();
  second->Create();
  // The second beside the first, 30 pixels apart, as wide and as low.
  TLayoutMetrics m2;
  m2.X.Set(lmLeft, lmRightOf, first, lmRight, 30);
  m2.Y.Set(lmTop, lmSameAs, first, lmTop);
  m2.Width.SameAs(first, lmWidth);
  m2.Height.Set(lmBottom, lmSameAs, first, lmBottom);
  layout->SetChildLayoutMetrics(*second, m2);
  // The first 5 pixels in from the left, top and bottom, 70 % as wide as
  // it is high.
  TLayoutMetrics m1;
  m1.X.Set(lmLeft, lmRightOf, lmParent, lmLeft, 5);
  m1.Y.Set(lmTop, lmBelow, lmParent, lmTop, 5);
  m1.Height.Set(lmBottom, lmAbove, lmParent, lmBottom, 5);
  m1.Width.PercentOf(first, lmHeight, 70);
  layout->SetChildLayoutMetrics(*first, m1);
  layout->Layout();
  EXPECT_EQ(Place(first), TRect(5, 5, 5 + 273, 395));
  EXPECT_EQ(Place(second), TRect(308, 5, 308 + 273, 395));

  // A taller window: the first's right edge 5 in from the right, its height
  // 140 % of its width; the layout follows a resize by itself.
  m1.Height.PercentOf(first, lmWidth, 140);
  m1.Width.Set(lmRight, lmLeftOf, lmParent, lmRight, 5);
  layout->SetChildLayoutMetrics(*first, m1);
  ASSERT_TRUE(layout->RemoveChildLayoutMetrics(*second));
  EXPECT_FALSE(layout->RemoveChildLayoutMetrics(*second));
  ::MoveWindow(layout->Handle, 0, 0, 300, 700, TRUE);
  EXPECT_EQ(Place(first), TRect(5, 5, 295, 5 + 406));
}

// A frame that is not the application's main window, with a bar of its own.
class BarFrame : public TDecoratedFrame {
 public:
  BarFrame() : TDecoratedFrame(nullptr, "bar frame", new TWindow(nullptr, nullptr)) {
    Attr.Style = WS_POPUP | WS_VISIBLE;
    Attr.X = Attr.Y = 0;
    Attr.W = 500;
    Attr.H = 200;
    bar = new TControlBar(this);
    bar->Insert(*new TButtonGadget(0, 501, TButtonGadget::Exclusive, true, TButtonGadget::Down));
    bar->Insert(*new TButtonGadget(0, 502, TButtonGadget::Exclusive, true, TButtonGadget::Up));
    bar->Insert(*new TSeparatorGadget(12));
    text = new TTextGadget(503, TTextGadget::Recessed, TTextGadget::Left, 10, "Page 1");
    bar->Insert(*text);
    bar->Insert(*new TButtonGadget(0, 504, TButtonGadget::Command, true));
    Insert(*bar, Top);
  }
  void Ce504(TCommandEnabler& ce) { ce.Enable(allow504); }
  void Cm504() {}
  TControlBar* bar;
  TTextGadget* text;
  bool allow504 = false;
  DECLARE_RESPONSE_TABLE(BarFrame);
};
DEFINE_RESPONSE_TABLE1(BarFrame, TDecoratedFrame)
  EV_COMMAND(504, Cm504),
  EV_COMMAND_ENABLE(504, Ce504),
END_RESPONSE_TABLE;

using Gadgets = Owned;

TButtonGadget* Button(TControlBar* bar, int id) {
  for (auto& g : bar->Gadgets()) {
    if (g->GetId() == id) return dynamic_cast<TButtonGadget*>(g.get());
  }
  return nullptr;
}

void ClickButton(TControlBar* bar, int id) {
  RECT r{};
  ::SendMessageA(bar->Handle, TB_GETRECT, id, reinterpret_cast<LPARAM>(&r));
  LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ::SendMessageA(bar->Handle, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageA(bar->Handle, WM_LBUTTONUP, 0, at);
}

TEST_F(Gadgets, ExclusiveButtonsKeepOneDownAndTextFieldsShowTheirText) {
  BarFrame frame;
  ASSERT_TRUE(frame.Create());
  TButtonGadget* one = Button(frame.bar, 501);
  TButtonGadget* two = Button(frame.bar, 502);
  EXPECT_EQ(one->GetButtonState(), TButtonGadget::Down);
  EXPECT_EQ(two->GetButtonState(), TButtonGadget::Up);
  ClickButton(frame.bar, 502);
  EXPECT_EQ(one->GetButtonState(), TButtonGadget::Up);
  EXPECT_EQ(two->GetButtonState(), TButtonGadget::Down);
  ClickButton(frame.bar, 502);  // pressing the one that is down keeps it down
  EXPECT_EQ(two->GetButtonState(), TButtonGadget::Down);
  one->SetButtonState(TButtonGadget::Down);
  EXPECT_EQ(two->GetButtonState(), TButtonGadget::Up);

  HWND field = ::GetDlgItem(frame.bar->Handle, 503);
  ASSERT_TRUE(field);
  char text[32] = "";
  ::GetWindowTextA(field, text, sizeof text);
  EXPECT_STREQ(text, "Page 1");
  EXPECT_TRUE(::GetWindowLongA(field, GWL_EXSTYLE) & WS_EX_STATICEDGE);
  frame.text->SetText("Page 2 - 3");
  ::GetWindowTextA(field, text, sizeof text);
  EXPECT_STREQ(text, "Page 2 - 3");
  // The field lies on the bar after the buttons and is wide enough for
  // ten characters.
  RECT place;
  ::GetWindowRect(field, &place);
  EXPECT_GT(place.right - place.left, 50);
}

TEST_F(Gadgets, ButtonsAskTheEnablersOfTheirOwnFrame) {
  BarFrame frame;
  ASSERT_TRUE(frame.Create());
  frame.bar->CommandEnableGadgets();
  EXPECT_FALSE(::SendMessageA(frame.bar->Handle, TB_ISBUTTONENABLED, 504, 0));
  frame.allow504 = true;
  frame.bar->CommandEnableGadgets();
  EXPECT_TRUE(::SendMessageA(frame.bar->Handle, TB_ISBUTTONENABLED, 504, 0));
}

// Ends the application's modal loop when it gets WM_USER.
class Ender : public TWindow {
 public:
  Ender() : TWindow(nullptr, "ender") { Attr.Style = WS_POPUP; }
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_USER) {
      ownerEnabledMeanwhile = ::IsWindowEnabled(owner) != FALSE;
      GetApplication()->EndModal(static_cast<int>(w));
      return 0;
    }
    return TWindow::WindowProc(msg, w, l);
  }
  HWND owner = nullptr;
  bool ownerEnabledMeanwhile = true;
};

using Modal = Owned;

TEST_F(Modal, ALoopRunsUntilEndModalWithItsOwnerDisabled) {
  Ender ender, owner;
  ASSERT_TRUE(ender.Create());
  ASSERT_TRUE(owner.Create());
  ender.owner = owner.Handle;
  ender.PostMessage(WM_USER, 42);
  EXPECT_EQ(application.BeginModal(&owner), 42);
  EXPECT_FALSE(ender.ownerEnabledMeanwhile);
  EXPECT_TRUE(::IsWindowEnabled(owner.Handle));
  EXPECT_FALSE(application.InModal());

  // A quit request ends the loop and stays for the loop outside.
  ::PostQuitMessage(3);
  EXPECT_EQ(application.BeginModal(&owner), IDCANCEL);
  MSG m;
  ASSERT_TRUE(::PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
}

}  // namespace
