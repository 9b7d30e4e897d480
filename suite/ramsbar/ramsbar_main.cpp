// ramsbar's entry: the suite's skeleton with ramsbar's parameters.
#include <windows.h>

#include "ramsbar.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
  (void)previous;
  return RunSuiteFrame(instance, commandLine, showCommand, &ramsbarFrame);
}
