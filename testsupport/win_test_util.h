// Small helpers for the Windows-side tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// A library export as a typed function pointer (nullptr when missing).
template <typename Fn>
Fn ProcAddress(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// Handles the messages waiting for this thread, sent and posted; a quit
// message stays queued for whoever waits for it.
inline void HandleMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, WM_QUIT - 1, PM_REMOVE) ||
         PeekMessageA(&message, nullptr, WM_QUIT + 1, 0xFFFFFFFF, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Polls until done() holds; false when it still does not after the time.
// The thread's messages are handled meanwhile, as a message loop would: a
// window of the test's own keeps in step with the window system (under Wine
// a focus change made by this thread reaches the X server only when the
// thread next looks at its messages, and a late one steals the focus from
// the program under test).
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 30000) {
  for (int waited = 0; waited < milliseconds; waited += 50) {
    HandleMessages();
    if (done()) return true;
    Sleep(50);
  }
  HandleMessages();
  return done();
}

// The whole content of a file ("" when it cannot be read).
inline std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
  std::fclose(f);
  return bytes;
}

// Writes bytes as the whole content of a file; true when all were written.
inline bool WriteBytes(const std::string& path, const void* data, size_t size) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
  return ok && written == size;
}

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteBytes(path, bytes.data(), bytes.size());
}

// Removes a folder with everything in it, read-only files too.
inline void RemoveFolderTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string full = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveFolderTree(full);
      } else {
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(full.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

// A folder of the test's own, `name` in the temp folder, current while the
// object lives; then the previous folder is current again and this one is
// removed with its files.
class TestFolder {
 public:
  explicit TestFolder(const std::string& name) {
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    path = std::string(temp) + name;
    ::CreateDirectoryA(path.c_str(), nullptr);
    ::GetCurrentDirectoryA(MAX_PATH, previous_);
    ::SetCurrentDirectoryA(path.c_str());
  }
  ~TestFolder() {
    ::SetCurrentDirectoryA(previous_);
    RemoveFolderTree(path);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  std::string path;

 private:
  char previous_[MAX_PATH] = {};
};
