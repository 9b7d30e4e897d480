/*
 * Carries out the portable host's file, folder, profile and message requests with Win32 calls.
 * OpenFile turns a file mode into CreateFileA arguments and hands the handle to a Win32File, which
 * closes it when destroyed. Reads, writes and truncation all work at the handle's one file
 * pointer, so callers seek first. Failures come back as false, null or zero, without the system
 * error code.
 */
#include "win32_host.h"

#include <cstdio>

Win32File::~Win32File() { ::CloseHandle(handle_); }

bool Win32File::Read(void* buffer, uint32_t len, uint32_t* got) {
  DWORD n = 0;
  // Reading at the end of the file succeeds with fewer bytes than asked, or none, so callers must
  // look at *got as well as the result.
  BOOL ok = ::ReadFile(handle_, buffer, len, &n, nullptr);
  *got = n;
  return ok != FALSE;
}

bool Win32File::Write(const void* buffer, uint32_t len) {
  DWORD n = 0;
  // A write that stores only part of the bytes counts as failed.
  return ::WriteFile(handle_, buffer, len, &n, nullptr) && n == len;
}

bool Win32File::Seek(uint64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  return ::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) != FALSE;
}

uint64_t Win32File::Position() {
  LARGE_INTEGER zero, now;
  zero.QuadPart = 0;
  // A failed query gives 0, the same value as the start of the file.
  if (!::SetFilePointerEx(handle_, zero, &now, FILE_CURRENT)) return 0;
  return static_cast<uint64_t>(now.QuadPart);
}

uint64_t Win32File::Size() {
  LARGE_INTEGER size;
  return ::GetFileSizeEx(handle_, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

// Cuts or extends the file at the current file pointer, so Seek decides the new size.
bool Win32File::Truncate() { return ::SetEndOfFile(handle_) != FALSE; }

std::unique_ptr<HostFile> Win32Host::OpenFile(const char* path, FileMode mode) {
  // These defaults are the whole of CreateAlways: read and write, no sharing, and any old content
  // discarded. The other modes change only what differs.
  DWORD access = GENERIC_READ | GENERIC_WRITE, share = 0, disposition = CREATE_ALWAYS;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  SECURITY_ATTRIBUTES sa = {12, nullptr, FALSE};
  LPSECURITY_ATTRIBUTES psa = nullptr;
  switch (mode) {
    case FileMode::ReadOnly:
      // The examined file: read at scattered offsets by the readers, the
      // hex displays and the dialog texts.
      access = GENERIC_READ;
      share = FILE_SHARE_READ;
      disposition = OPEN_EXISTING;
      psa = &sa;
      attributes = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS;
      break;
    case FileMode::ReadWrite:
      share = FILE_SHARE_READ;
      disposition = OPEN_EXISTING;
      break;
    case FileMode::CreateAlways:
      break;
    case FileMode::CreateWorkFile:
      psa = &sa;
      attributes = FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN;
      break;
    case FileMode::CreateOutput:
      // The project files: written in one pass from the start.
      access = GENERIC_WRITE;
      psa = &sa;
      attributes = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS;
      break;
  }
  HANDLE h = ::CreateFileA(path, access, share, psa, disposition, attributes, nullptr);
  // CreateFileA reports failure with INVALID_HANDLE_VALUE, not null, so no Win32File is ever built
  // around a failed open.
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32File>(h);
}

bool Win32Host::DeleteFile(const char* path) {
  ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  // A read-only file cannot be deleted, which is why its attributes are reset first.
  return ::DeleteFileA(path) != FALSE;
}

bool Win32Host::ReplaceFile(const char* from, const char* to) {
  return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool Win32Host::GetCurrentDir(char* buffer, size_t size) {
  DWORD n = ::GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
  // When the buffer is too small, the call returns the size it needs, so n >= size means no usable
  // path. The buffer is then emptied, if it has room for the zero.
  if (n == 0 || n >= size) {
    if (size) buffer[0] = '\0';
    return false;
  }
  return true;
}

bool Win32Host::GetSystemDir(char* buffer, size_t size) {
  UINT n = ::GetSystemDirectoryA(buffer, static_cast<UINT>(size));
  if (n == 0 || n >= size) {
    if (size) buffer[0] = '\0';
    return false;
  }
  return true;
}

uint32_t Win32Host::DiskFreeBytes() {
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!::GetDiskFreeSpaceA(nullptr, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters)) {
    return 0;
  }
  return sectorsPerCluster * bytesPerSector * freeClusters;
}

int Win32Host::ProfileInt(const char* section, const char* key, int def, const char* file) {
  return static_cast<int>(::GetPrivateProfileIntA(section, key, def, file));
}

void Win32Host::ProfileString(const char* section, const char* key, const char* def, char* out,
                              size_t size, const char* file) {
  ::GetPrivateProfileStringA(section, key, def, out, static_cast<DWORD>(size), file);
}

bool Win32Host::WriteProfileString(const char* section, const char* key, const char* value,
                                   const char* file) {
  return ::WritePrivateProfileStringA(section, key, value, file) != FALSE;
}

int Win32Host::ShowMessage(const char* text, const char* caption, unsigned flags) {
  return ::MessageBoxA(owner, text, caption, flags);
}

void Win32Host::SetStatusText(const char* text) {
  // Before a sink is set, status texts are dropped.
  if (statusSink) statusSink(text);
}
