/* The entry of the sample programs: built without a C runtime, they start
 * here instead of in the runtime's start code. */
#ifndef SAMPLES_PROGRAM_ENTRY_H
#define SAMPLES_PROGRAM_ENTRY_H

#include <windows.h>

/* Calls the program's WinMain with its module handle, the whole command
 * line and show command 10 (show-default), and ends the process with the
 * result. Never returns. */
void WINAPI ProgramEntry(void);

#endif
