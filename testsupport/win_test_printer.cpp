/*
 * Sets up a PostScript printer through the Win32 spooler API and counts the pages of the jobs it
 * writes. Installing first points port LPT1: at an output file, then registers the driver and
 * printer if the printer is absent, and last makes it the default with a portrait page. The
 * counting functions share no variables with the installer: they read the spooled file as text,
 * under its Windows path, while the installer takes the host path.
 */
#include "win_test_printer.h"

#include <windows.h>
#include <winspool.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Used for both the driver and the printer entry: the printer finds its driver by this name, so
// the two must match.
const char* const kDriverName = "Wine PostScript Driver";

// A generic PostScript printer description, A4 and Letter.
const char kGenericPpd[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"GENERIC.PPD\"\n"
    "*Manufacturer: \"Test\"\n"
    "*Product: \"(Test Printer)\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*ModelName: \"Generic PostScript Printer\"\n"
    "*ShortNickName: \"Generic PostScript\"\n"
    "*NickName: \"Generic PostScript Printer\"\n"
    "*ColorDevice: False\n"
    "*DefaultColorSpace: Gray\n"
    "*LanguageLevel: \"3\"\n"
    "*TTRasterizer: Type42\n"
    "*OpenUI *PageSize: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*PageSize Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageRegion\n"
    "*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*PageRegion Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n"
    "*ImageableArea A4/A4: \"18 18 577 824\"\n"
    "*ImageableArea Letter/Letter: \"18 18 594 774\"\n"
    "*DefaultPaperDimension: A4\n"
    "*PaperDimension A4/A4: \"595 842\"\n"
    "*PaperDimension Letter/Letter: \"612 792\"\n"
    "*DefaultResolution: 300dpi\n"
    "*DefaultFont: Courier\n"
    "*Font Courier: Standard \"(002.004S)\" Standard ROM\n"
    "*Font Courier-Bold: Standard \"(002.004S)\" Standard ROM\n";

// Returns false so that a caller can report and leave in one statement. The code comes from
// GetLastError, so no other API call may come between the failing call and this one.
bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what + " failed, error " + std::to_string(GetLastError());
  return false;
}

bool PrinterExists() {
  HANDLE printer = nullptr;
  if (!OpenPrinterA(const_cast<char*>(kTestPrinterName), &printer, nullptr)) return false;
  ClosePrinter(printer);
  return true;
}

// Wine's print dialogs make the page chosen last (landscape, say) the
// printer's default for the rest of the process: a portrait page again.
void ResetPortraitDefault() {
  HANDLE printer = nullptr;
  if (!OpenPrinterA(const_cast<char*>(kTestPrinterName), &printer, nullptr)) return;
  char* name = const_cast<char*>(kTestPrinterName);
  // Mode 0 with no buffers only asks for the size. A DEVMODE can carry private driver data after
  // the public struct, so sizeof(DEVMODEA) would be too small.
  const LONG size = DocumentPropertiesA(nullptr, printer, name, nullptr, nullptr, 0);
  if (size > 0) {
    std::vector<char> in(static_cast<size_t>(size)), out(static_cast<size_t>(size));
    auto* mode = reinterpret_cast<DEVMODEA*>(in.data());
    if (DocumentPropertiesA(nullptr, printer, name, mode, nullptr, DM_OUT_BUFFER) == IDOK) {
      mode->dmOrientation = DMORIENT_PORTRAIT;
      // The driver heeds only members whose bit is set in dmFields.
      mode->dmFields |= DM_ORIENTATION;
      // Merges the changed settings back through the driver; out merely receives the result and is
      // not read.
      DocumentPropertiesA(nullptr, printer, name, reinterpret_cast<DEVMODEA*>(out.data()), mode,
                          DM_IN_BUFFER | DM_OUT_BUFFER);
    }
  }
  ClosePrinter(printer);
}

}  // namespace

bool InstallTestPrinter(const std::string& hostPath, std::string* error) {
  // Jobs on LPT1: go to the host file.
  HKEY spooler;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Printing\\Spooler", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &spooler, nullptr) != ERROR_SUCCESS)
    return Fail(error, "spooler key");
  // Written on every call, even when the printer exists, so a later test can choose another file.
  // The size includes the terminating null: "/tmp/x.ps" takes 10 bytes.
  RegSetValueExA(spooler, "LPT1:", 0, REG_SZ, reinterpret_cast<const BYTE*>(hostPath.c_str()),
                 static_cast<DWORD>(hostPath.size() + 1));
  RegCloseKey(spooler);

  if (!PrinterExists()) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    std::string folder = std::string(system) + "\\spool\\drivers\\w32x86\\3";
    std::string ppd = folder + "\\generic.ppd";
    if (GetFileAttributesA(ppd.c_str()) == INVALID_FILE_ATTRIBUTES) {
      std::string path;
      // CreateDirectoryA makes one level at a time, so parents come first; a level that already
      // exists just makes its call fail, which is ignored.
      for (const char* part : {"\\spool", "\\spool\\drivers", "\\spool\\drivers\\w32x86",
                               "\\spool\\drivers\\w32x86\\3"}) {
        path = std::string(system) + part;
        CreateDirectoryA(path.c_str(), nullptr);
      }
      std::ofstream out(ppd, std::ios::binary);
      out << kGenericPpd;
      if (!out) return Fail(error, "writing " + ppd);
    }
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>(kDriverName);
    driver.pEnvironment = const_cast<char*>("Windows NT x86");
    driver.pDriverPath = const_cast<char*>("wineps.drv");
    driver.pDataFile = const_cast<char*>("generic.ppd");
    driver.pConfigFile = const_cast<char*>("wineps.drv");
    // An already installed driver counts as success. Any other error leads to a second try with
    // the older call, and only if that fails too does the installation stop.
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&driver),
                             APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY) &&
        GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED &&
        !AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&driver)))
      return Fail(error, "AddPrinterDriver");
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(kTestPrinterName);
    info.pPortName = const_cast<char*>("LPT1:");
    info.pDriverName = const_cast<char*>(kDriverName);
    info.pPrintProcessor = const_cast<char*>("WinPrint");
    info.pDatatype = const_cast<char*>("RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!printer) {
      // A printer that has appeared since the check above is as good as a new one.
      if (GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) return Fail(error, "AddPrinter");
    } else {
      ClosePrinter(printer);
    }
  }
  if (!SetDefaultPrinterA(kTestPrinterName)) return Fail(error, "SetDefaultPrinter");
  ResetPortraitDefault();
  return true;
}

int CountPostScriptPages(const std::string& windowsPath) {
  std::ifstream in(windowsPath, std::ios::binary);
  std::string line;
  int pages = 0;
  // The colon and space keep out the "%%Pages:" total. A file that cannot be opened yields no
  // lines and so 0, which lets the wait below poll before the file exists.
  while (std::getline(in, line))
    if (line.compare(0, 8, "%%Page: ") == 0) ++pages;
  return pages;
}

int WaitForSpooledPages(const std::string& windowsPath) {
  for (int i = 0; i < 100; ++i) {
    if (CountPostScriptPages(windowsPath) > 0) {
      // The first page may show up while later ones are still being written, so the count is taken
      // again after a pause.
      Sleep(200);
      return CountPostScriptPages(windowsPath);
    }
    Sleep(100);
  }
  return 0;
}
