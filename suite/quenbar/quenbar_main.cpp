// quenbar's entry: the suite's skeleton with quenbar's parameters.
#include <windows.h>

#include "quenbar.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
  (void)previous;
  return RunSuiteFrame(instance, commandLine, showCommand, &quenbarFrame);
}
