// velbar's entry: the suite's skeleton with velbar's parameters.
#include <windows.h>

#include "velbar.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
  (void)previous;
  return RunSuiteFrame(instance, commandLine, showCommand, &velbarFrame);
}
