// Dialogs: a modeless dialog is created on first use, shown, closed by its
// own buttons and keys (the application's loop gives it Tab, Enter and
// Escape), created again later and destroyed with its object; its dialog
// procedure and its response table both see its messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "applicat.h"
#include "dialog.h"
#include "dialog_test_res.h"
#include "framewin.h"

namespace {

// Records what its dialog procedure and its table see.
class RecordingDialog : public TDialog {
 public:
  explicit RecordingDialog(TWindow* parent) : TDialog(parent, IDD_TEST) {
    name = new TEdit(this, IDC_NAME, sizeof text);
    SetTransferBuffer(text);
  }
  bool DialogFunction(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_COMMAND && LOWORD(w) == IDC_LIST && HIWORD(w) == LBN_DBLCLK) {
      ++doubleClicks;
      return true;
    }
    return TDialog::DialogFunction(msg, w, l);
  }
  void CmMore() { ++moreClicks; }

  TEdit* name;
  char text[20] = "";
  int doubleClicks = 0;
  int moreClicks = 0;

  DECLARE_RESPONSE_TABLE(RecordingDialog);
};

DEFINE_RESPONSE_TABLE1(RecordingDialog, TDialog)
  EV_COMMAND(IDC_MORE, CmMore),
END_RESPONSE_TABLE;

class ModelessDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<TApplication>("owl tests");
    owner = new TFrameWindow(nullptr, "Owner");
    owner->Attr.X = owner->Attr.Y = 10;
    owner->Attr.W = 300;
    owner->Attr.H = 200;
    app->SetMainWindow(owner);
    ASSERT_TRUE(owner->Create());
    owner->Show(SW_SHOWNORMAL);
    dialog = std::make_unique<RecordingDialog>(owner);
  }
  void TearDown() override {
    dialog.reset();
    app.reset();
    MSG m;
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // The dialog, shown, active, with the focus on one of its controls.
  void ShowWithFocusOn(int id) {
    ASSERT_TRUE(dialog->Create());
    dialog->Show(SW_SHOWNORMAL);
    ::SetActiveWindow(dialog->Handle);
    ::SetFocus(::GetDlgItem(dialog->Handle, id));
    app->PumpWaitingMessages();
    ASSERT_EQ(::GetFocus(), ::GetDlgItem(dialog->Handle, id));
  }
  // A key pressed in the window with the focus, through the message loop.
  void Press(UINT key) {
    ::PostMessageA(::GetFocus(), WM_KEYDOWN, key, 1);
    ::PostMessageA(::GetFocus(), WM_KEYUP, key, 0xC0000001);
    app->PumpWaitingMessages();
  }

  std::unique_ptr<TApplication> app;
  TFrameWindow* owner = nullptr;
  std::unique_ptr<RecordingDialog> dialog;
};

TEST_F(ModelessDialogTest, IsCreatedShownClosedAndCreatedAgain) {
  ASSERT_TRUE(dialog->Create());
  HWND first = dialog->Handle;
  EXPECT_FALSE(dialog->IsModal());
  EXPECT_EQ(::GetWindow(first, GW_OWNER), owner->Handle);
  EXPECT_FALSE(::IsWindowVisible(first));  // until it is shown
  EXPECT_EQ(dialog->name->Handle, ::GetDlgItem(first, IDC_NAME));
  EXPECT_TRUE(dialog->Create());  // once created, it stays the one window
  EXPECT_EQ(dialog->Handle, first);

  ShowWithFocusOn(IDC_NAME);
  EXPECT_TRUE(::IsWindowVisible(first));
  Press(VK_ESCAPE);
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_EQ(dialog->Handle, nullptr);
  EXPECT_EQ(dialog->name->Handle, nullptr);

  // Used again: a new window with its controls bound.
  ShowWithFocusOn(IDC_NAME);
  HWND second = dialog->Handle;
  EXPECT_EQ(dialog->name->Handle, ::GetDlgItem(second, IDC_NAME));
  // Its close box closes it too.
  ::PostMessageA(second, WM_CLOSE, 0, 0);
  app->PumpWaitingMessages();
  EXPECT_FALSE(::IsWindow(second));

  // The owner destroys a dialog that is open by deleting it.
  ASSERT_TRUE(dialog->Create());
  HWND third = dialog->Handle;
  dialog.reset();
  EXPECT_FALSE(::IsWindow(third));
}

TEST_F(ModelessDialogTest, TabAndEnterWorkThroughTheApplicationsLoop) {
  ShowWithFocusOn(IDC_NAME);
  ::SetWindowTextA(dialog->name->Handle, "typed");
  Press(VK_TAB);
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog->Handle, IDC_LIST));
  // Enter presses the default button, OK, which takes the data and closes.
  Press(VK_RETURN);
  EXPECT_EQ(dialog->Handle, nullptr);
  EXPECT_STREQ(dialog->text, "typed");
}

TEST_F(ModelessDialogTest, TheDialogProcedureAndTheTableSeeItsCommands) {
  ShowWithFocusOn(IDC_LIST);
  HWND list = ::GetDlgItem(dialog->Handle, IDC_LIST);
  ::SendMessageA(dialog->Handle, WM_COMMAND, MAKEWPARAM(IDC_LIST, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(list));
  EXPECT_EQ(dialog->doubleClicks, 1);
  HWND more = ::GetDlgItem(dialog->Handle, IDC_MORE);
  ::PostMessageA(dialog->Handle, WM_COMMAND, MAKEWPARAM(IDC_MORE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(more));
  app->PumpWaitingMessages();
  EXPECT_EQ(dialog->moreClicks, 1);
  EXPECT_NE(dialog->Handle, nullptr);  // neither closes it
}

TEST_F(ModelessDialogTest, AModalRunEndsWithItsResultAndLeavesTheObjectReusable) {
  // The dialog answers itself as soon as it is up.
  class SelfClosing : public RecordingDialog {
   public:
    using RecordingDialog::RecordingDialog;
    void SetupWindow() override {
      RecordingDialog::SetupWindow();
      ::PostMessageA(Handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
  } modal(owner);
  EXPECT_EQ(modal.Execute(), IDCANCEL);
  EXPECT_EQ(modal.Handle, nullptr);
  EXPECT_FALSE(modal.IsModal());
  ASSERT_TRUE(modal.Create());  // the same object, now modeless
  EXPECT_FALSE(modal.IsModal());
}

}  // namespace
