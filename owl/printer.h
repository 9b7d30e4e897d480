// TPrinter: the printer that printing uses, by default the system's
// default printer (the "device" entry of the "windows" profile section),
// with its setup data.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct TPrintSetup {
  // 0, or the common-dialog error that makes the printer unusable
  // (PDERR_NODEFAULTPRN without a default printer).
  DWORD Error = 0;
  std::string DeviceName, DriverName, OutputName;
  DEVMODEA* DevMode = nullptr;  // the printer's device mode, or nullptr
  // The page range offered by the print dialog.
  unsigned FromPage = 1, ToPage = 1, MinPage = 1, MaxPage = 1;
};

class TPrinter {
 public:
  TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;
  virtual ~TPrinter() = default;
  TPrintSetup& GetSetup() { return setup_; }
  // Reads the system's default printer ("name,driver,port") into the
  // names of `setup`; the names stay empty where the entry has none.
  static void ReadDefaultDevice(TPrintSetup& setup);
  // A DC of the printer (the caller deletes it), or nullptr.
  HDC CreateDC() const;

 private:
  TPrintSetup setup_;
  std::vector<char> devMode_;
};
