/*
 * Loads the built lorvex library and checks that its function, found by name or by ordinal 1,
 * returns the path the system reports for the module.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "win_test_util.h"

namespace {

using GetDllPathFn = char*(WINAPI*)();

TEST(Lorvex, ReportsThePathItWasLoadedFromThroughOneBuffer) {
  std::string path = std::string(TV_BIN_DIR) + "/lorvex.dll";
  HMODULE lib = ::LoadLibraryA(path.c_str());
  ASSERT_NE(lib, nullptr) << path;
  auto byName = ProcAddress<GetDllPathFn>(lib, "GetDllPath");
  auto byOrdinal = ProcAddress<GetDllPathFn>(lib, MAKEINTRESOURCEA(1));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName, byOrdinal);

  // Compares pointers, not text: both calls must hand out the library's one buffer, so it is read
  // before FreeLibrary.
  char* first = byName();
  char* second = byName();
  EXPECT_EQ(first, second);

  char expected[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameA(lib, expected, MAX_PATH), 0u);
  EXPECT_STREQ(first, expected);
  // The same file as the one we loaded, whatever spelling the system uses.
  char full[MAX_PATH];
  ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  EXPECT_EQ(::lstrcmpiA(first, full), 0) << first << " vs " << full;
  ::FreeLibrary(lib);
}

}  // namespace
