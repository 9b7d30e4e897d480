/* lorvex: reports the full path it was loaded from. */
#include "dll_entry.h"

/* The path buffer stays valid while the library is loaded. */
char* WINAPI GetDllPath(void) { return dllPath; }
