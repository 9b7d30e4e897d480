/* vxdctl: makes the system load the dynamically loadable device driver
 * PLANAX, sends it control request 1 and lets the system unload it again
 * when the handle is closed. Prints nothing; the exit code is 1 when the
 * device cannot be opened and 0 otherwise. The command line is ignored. */
#include <windows.h>

int main(void) {
  /* The request carries four zero bytes. */
  DWORD input = 0;
  DWORD output = 0;
  DWORD returned = 0;
  HANDLE device = CreateFileA("\\\\.\\PLANAX.386", 0, 0, NULL, CREATE_NEW,
                              FILE_FLAG_DELETE_ON_CLOSE, NULL);
  if (device == INVALID_HANDLE_VALUE) ExitProcess(1);
  DeviceIoControl(device, 1, &input, sizeof input, &output, sizeof output, &returned, NULL);
  CloseHandle(device);
  ExitProcess(0);
}
