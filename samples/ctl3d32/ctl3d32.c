/* A stand-in for the 3-D controls library: every entry point takes the
 * caller's instance handle, ignores it and reports success, so programs
 * linked against it run without 3-D drawing. */
#include "dll_entry.h"

BOOL WINAPI Ctl3dStub(HANDLE instance) {
  (void)instance;
  return TRUE;
}
