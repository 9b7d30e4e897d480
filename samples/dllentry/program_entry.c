/*
 * Turns WinMain's result into the process exit code through ExitProcess.
 */
#include "program_entry.h"

void WINAPI ProgramEntry(void) {
  ExitProcess((UINT)WinMain(GetModuleHandleA(NULL), NULL, GetCommandLineA(), SW_SHOWDEFAULT));
}
