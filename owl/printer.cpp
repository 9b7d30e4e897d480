#include "printer.h"

#include <cderr.h>
#include <winspool.h>

void TPrinter::ReadDefaultDevice(TPrintSetup& setup) {
  char device[512] = "";
  ::GetProfileStringA("windows", "device", "", device, sizeof device);
  std::string entry(device);
  size_t c1 = entry.find(',');
  size_t c2 = c1 == std::string::npos ? c1 : entry.find(',', c1 + 1);
  setup.DeviceName = entry.substr(0, c1);
  if (c1 != std::string::npos) setup.DriverName = entry.substr(c1 + 1, c2 - c1 - 1);
  if (c2 != std::string::npos) setup.OutputName = entry.substr(c2 + 1);
}

TPrinter::TPrinter() {
  ReadDefaultDevice(setup_);
  if (setup_.DeviceName.empty()) {
    setup_.Error = PDERR_NODEFAULTPRN;
    return;
  }
  HANDLE printer = nullptr;
  std::vector<char> name(setup_.DeviceName.begin(), setup_.DeviceName.end());
  name.push_back('\0');
  if (!::OpenPrinterA(name.data(), &printer, nullptr)) {
    setup_.Error = PDERR_PRINTERNOTFOUND;
    return;
  }
  LONG size = ::DocumentPropertiesA(nullptr, printer, name.data(), nullptr, nullptr, 0);
  if (size > 0) {
    devMode_.assign(static_cast<size_t>(size), 0);
    auto* dm = reinterpret_cast<DEVMODEA*>(devMode_.data());
    if (::DocumentPropertiesA(nullptr, printer, name.data(), dm, nullptr, DM_OUT_BUFFER) == IDOK) {
      setup_.DevMode = dm;
    }
  }
  ::ClosePrinter(printer);
}

HDC TPrinter::CreateDC() const {
  if (setup_.Error) return nullptr;
  return ::CreateDCA(nullptr, setup_.DeviceName.c_str(), nullptr, setup_.DevMode);
}
