// How the suite's programs start one another, and Notepad on a report.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "start_command.h"
#include "suite_frame.h"
#include "velcore.h"

// Tries the stored location, or the default name when none is stored. True means a program was
// started. Cancelling the dialog gives false without a message.
bool StartSuiteProgram(HWND window, int productId, const char* modulePath) {
  char program[MAX_PATH];
  std::snprintf(program, sizeof program, "%s", suiteframe::DefaultProgramName(productId));
  char stored[MAX_PATH] = {};
  if (VrmReadRegEntry("Location", "Path", stored, MAX_PATH, productId) && stored[0])
    std::snprintf(program, sizeof program, "%s", stored);
  std::string line = suiteframe::StartCommandLine(program, modulePath);
  // WinExec reports success with a value above 31; smaller ones are error codes.
  if (WinExec(line.c_str(), SW_SHOWNORMAL) >= 32) return true;

  // Not found: the user locates it, the choice is kept, one more try.
  char chosen[MAX_PATH] = {};
  std::snprintf(chosen, sizeof chosen, "%s", suiteframe::LocateProgramName(productId));
  if (!VrmOpenFileDlg(window, chosen, productId)) return false;
  // Kept under the id of the program being started, not the caller's, and before the second try,
  // so the next start begins with this choice whatever happens now.
  VrmSaveRegEntry("Location", "Path", chosen, static_cast<DWORD>(std::strlen(chosen)), productId);
  line = suiteframe::StartCommandLine(chosen, modulePath);
  if (WinExec(line.c_str(), SW_SHOWNORMAL) >= 32) return true;
  VrmError(suiteframe::CannotFindMessage(productId));
  return false;
}

void OfferReportInNotepad(HWND window, const char* reportPath, const char* caption) {
  if (MessageBoxA(window, "Would you like to see the report?", caption, MB_ICONQUESTION | MB_YESNO) ==
      IDNO)
    return;
  // Notepad takes the rest of its command line as the file name, so a path with blanks needs no
  // quotes.
  std::string line = std::string("NOTEPAD ") + reportPath;
  if (WinExec(line.c_str(), SW_SHOWNORMAL) < 32)
    MessageBoxA(window, "Cannot launch NOTEPAD!", "Error", MB_ICONEXCLAMATION | MB_OK);
}
