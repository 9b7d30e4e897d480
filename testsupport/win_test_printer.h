// A printer for the Windows tests: Wine's PostScript driver on port LPT1:,
// whose jobs the Wine spooler writes to a file of the host. Installing it is
// idempotent; the spool file is a setting of the whole Wine prefix, so tests
// that print hold the ctest resource lock "tv_test_printer".
#pragma once

#include <string>

// The printer's name.
constexpr const char* kTestPrinterName = "TV Test Printer";

// Installs the printer (once per prefix), makes it the default printer with
// a portrait page and sends every job to hostPath (a path of the host
// system, e.g. "/tmp/x.ps").
// Returns false with a reason in *error when a step failed.
bool InstallTestPrinter(const std::string& hostPath, std::string* error);

// Number of pages in a PostScript file written by the printer ("%%Page:").
int CountPostScriptPages(const std::string& windowsPath);

// Pages of the job spooled into `windowsPath`, once the spooler has written
// it all (it waits up to ten seconds for the first page); 0 when none came.
int WaitForSpooledPages(const std::string& windowsPath);
