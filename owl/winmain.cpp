// The program entry of every program built on this layer: WinMain records
// the instance and show command and hands over to the program's OwlMain.
#include <stdlib.h>

#include "applicat.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int cmdShow) {
  TApplication::hInstance = instance;
  TApplication::nCmdShow = cmdShow;
  return OwlMain(__argc, __argv);
}
