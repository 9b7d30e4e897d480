// TDialog: a dialog made from a dialog resource. Its controls, created as
// objects in transfer order, move data between the dialog and a transfer
// buffer: the buffer's fields lie one after another in the controls' order
// with no padding (declare it packed).
//
// A dialog runs modally (Execute) or modelessly (Create, then Show): a
// modeless dialog lives beside its owner until it is closed (OK, Cancel,
// Escape, its close box: CloseWindow destroys its window) or destroyed by
// its owner; the object stays and can be created again. The application's
// message loop lets a modeless dialog see its keyboard messages first, so
// Tab, Enter and Escape work in it.
//
// Messages reach the object twice: first its WindowProc (the response
// table, OK and Cancel), then, through the default processing, the dialog
// procedure, which hands them to DialogFunction:
//
//   class ListDialog : public TDialog {
//     bool DialogFunction(UINT msg, WPARAM w, LPARAM l) override {
//       if (msg == WM_COMMAND && HIWORD(w) == LBN_DBLCLK) { Pick(); return true; }
//       return TDialog::DialogFunction(msg, w, l);
//     }
//   };
#pragma once

#include "window.h"

enum class TTransferDirection { Get, Set };

class TControl;

class TDialog : public TWindow {
 public:
  TDialog(TWindow* parent, int resourceId, HINSTANCE module = nullptr);
  // Shows the dialog modally; returns IDOK, IDCANCEL or what ended it.
  virtual int Execute();
  // Creates the dialog modelessly, owned by the parent's window; it shows
  // when its resource says so, or through Show. True when it exists.
  bool Create() override;
  bool IsModal() const { return modal_; }
  // The dialog procedure's part: true when the message was handled (the
  // default dialog processing then leaves it alone). The base handles
  // nothing.
  virtual bool DialogFunction(UINT msg, WPARAM wParam, LPARAM lParam);
  void SetTransferBuffer(void* buffer) { transferBuffer_ = buffer; }
  void* GetTransferBuffer() const { return transferBuffer_; }
  // Moves the controls' data to or from the transfer buffer.
  virtual void TransferData(TTransferDirection direction);
  void SetupWindow() override;
  virtual void CmOk();
  virtual void CmCancel();
  // Ends a modal dialog with `result`; destroys a modeless one's window.
  void CloseWindow(int result);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool IsPredefinedClass() const override { return true; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HINSTANCE Module() const;
  int resourceId_;
  bool modal_ = false;
  HINSTANCE module_;
  void* transferBuffer_ = nullptr;
};

// A control of a dialog, bound to the dialog item of its resource id.
class TControl : public TWindow {
 public:
  TControl(TWindow* parent, int resourceId);
  // Moves the control's data; returns the number of buffer bytes it uses.
  virtual size_t Transfer(void* buffer, TTransferDirection direction) {
    (void)buffer;
    (void)direction;
    return 0;
  }
  bool Create() override;
  void EnableTransfer(bool on) { transfer_ = on; }
  bool TransferEnabled() const { return transfer_; }

 protected:
  bool IsPredefinedClass() const override { return true; }
  bool transfer_ = true;
};

// Transfers a text of `textLimit` characters including the terminating zero.
class TEdit : public TControl {
 public:
  TEdit(TWindow* parent, int resourceId, UINT textLimit)
      : TControl(parent, resourceId), textLimit_(textLimit) {}
  void SetupWindow() override;
  size_t Transfer(void* buffer, TTransferDirection direction) override;
  UINT GetTextLimit() const { return textLimit_; }

 private:
  UINT textLimit_;
};

// Transfers its state as a 16-bit word (BF_UNCHECKED, BF_CHECKED).
class TCheckBox : public TControl {
 public:
  TCheckBox(TWindow* parent, int resourceId) : TControl(parent, resourceId) {}
  size_t Transfer(void* buffer, TTransferDirection direction) override;
  bool IsChecked() const;
};

// A static text; it takes part in no transfer unless enabled.
class TStatic : public TControl {
 public:
  TStatic(TWindow* parent, int resourceId, UINT textLimit = 0)
      : TControl(parent, resourceId), textLimit_(textLimit) {
    transfer_ = false;
  }
  size_t Transfer(void* buffer, TTransferDirection direction) override;

 private:
  UINT textLimit_;
};
