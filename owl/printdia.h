// TPrintDialog: the system's print and print-setup dialogs over a data
// block that the printer keeps between uses: the flags (PD_...), the page
// range, the copies, the chosen printer's names and its device mode.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TWindow;

class TPrintDialog {
 public:
  class TData {
   public:
    TData() = default;
    TData(const TData&) = delete;
    TData& operator=(const TData&) = delete;
    ~TData();

    DWORD Flags = PD_ALLPAGES;
    // 0, or the common-dialog error that makes the printer unusable
    // (PDERR_NODEFAULTPRN without a default printer...).
    DWORD Error = 0;
    int FromPage = 1, ToPage = 1, MinPage = 1, MaxPage = 1;
    int Copies = 1;
    std::string DeviceName, DriverName, OutputName;

    // The printer's device mode, or nullptr; SetDevMode keeps a copy.
    DEVMODEA* GetDevMode() { return devMode_.empty() ? nullptr : reinterpret_cast<DEVMODEA*>(devMode_.data()); }
    void SetDevMode(const DEVMODEA* devMode);
    // The device context a dialog run with PD_RETURNDC gave; the caller
    // takes it over (and deletes it).
    HDC TransferDC();

   private:
    friend class TPrintDialog;
    std::vector<char> devMode_;
    HDC dc_ = nullptr;
  };

  TPrintDialog(TWindow* parent, TData& data) : parent_(parent), data_(data) {}
  // Runs the print dialog, or the print-setup dialog when the data's flags
  // carry PD_PRINTSETUP. On OK the choice is in the data; on a failure of
  // the dialog its error is. Returns IDOK or IDCANCEL. A disabled parent
  // stays disabled.
  int Execute();

 private:
  TWindow* parent_;
  TData& data_;
};
