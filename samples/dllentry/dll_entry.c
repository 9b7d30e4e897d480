#include "dll_entry.h"

char dllPath[MAX_PATH];

/* Whatever the reason for the call, the path is stored again; the library
 * never refuses to load. */
BOOL WINAPI DllEntry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reason;
  (void)reserved;
  GetModuleFileNameA(instance, dllPath, MAX_PATH);
  return TRUE;
}
