// Run with WINEDLLOVERRIDES=ctl3d32=n so the system takes our library and
// not its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "win_test_util.h"

namespace {

using EntryFn = BOOL(WINAPI*)(HANDLE);

TEST(Ctl3d32, EveryEntryPointAnswersOneForAnyHandle) {
  std::string path = std::string(TV_BIN_DIR) + "/CTL3D32.dll";
  HMODULE lib = ::LoadLibraryA(path.c_str());
  ASSERT_NE(lib, nullptr);
  // Ours, not the system's: the system's library also has Ctl3dColorChange.
  EXPECT_EQ(::GetProcAddress(lib, "Ctl3dColorChange"), nullptr);
  char loaded[MAX_PATH], full[MAX_PATH];
  ::GetModuleFileNameA(lib, loaded, MAX_PATH);
  ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  EXPECT_EQ(::lstrcmpiA(loaded, full), 0) << loaded;

  const HANDLE handles[] = {nullptr, ::GetModuleHandleA(nullptr), reinterpret_cast<HANDLE>(-1),
                            reinterpret_cast<HANDLE>(0x12345678)};
  for (const char* name : {"Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dUnregister"}) {
    auto fn = ProcAddress<EntryFn>(lib, name);
    ASSERT_NE(fn, nullptr) << name;
    for (HANDLE h : handles) EXPECT_EQ(fn(h), 1) << name;
  }
  ::FreeLibrary(lib);
}

}  // namespace
