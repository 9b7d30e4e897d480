// Small helpers for the Windows-side tests.
#pragma once

#include <windows.h>

// A library export as a typed function pointer (nullptr when missing).
template <typename Fn>
Fn ProcAddress(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}
