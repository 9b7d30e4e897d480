/* The entry shared by the sample libraries: on every call it records the
 * full path of the library's own file. */
#ifndef SAMPLES_DLL_ENTRY_H
#define SAMPLES_DLL_ENTRY_H

#include <windows.h>

/* The library's full path, as the system reports it for its instance. */
extern char dllPath[MAX_PATH];

BOOL WINAPI DllEntry(HINSTANCE instance, DWORD reason, LPVOID reserved);

#endif
