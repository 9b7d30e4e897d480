// The library's frame: entry function, instance handle, numbered messages,
// window centring and digit grouping; plus the helpers the other parts use.
#include <cstring>

#include "text_format.h"
#include "velcore_internal.h"

namespace velcore {

// Set when the library is attached to a process. Strings, bitmaps and the about box are loaded
// through it, so they come from this library and not from the calling program.
HINSTANCE instance;

// Returns the number of bytes read, which is less than length at the end of the file or after a
// read error, and 0 when the seek fails.
size_t HandleSource::ReadAt(uint64_t offset, void* buffer, size_t length) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  // Windows takes a signed offset, so a value above the signed maximum would turn negative; it is
  // refused before the seek.
  if (offset > 0x7FFFFFFFFFFFFFFFull || !SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return 0;
  size_t total = 0;
  while (total < length) {
    DWORD got = 0;
    // ReadFile takes a 32-bit count while length may be larger, so long reads go in pieces:
    // 0x18000000 bytes become 0x10000000 and then 0x08000000.
    DWORD want = static_cast<DWORD>(length - total > 0x10000000 ? 0x10000000 : length - total);
    if (!ReadFile(file_, static_cast<char*>(buffer) + total, want, &got, nullptr) || got == 0) break;
    total += got;
  }
  return total;
}

uint64_t HandleSource::Size() {
  LARGE_INTEGER size;
  // A failed query looks like an empty file to the caller.
  return GetFileSizeEx(file_, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

HANDLE OpenForReading(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string LoadText(UINT id, int max) {
  char text[512] = {};
  // Leaves room in the 512-byte buffer for the terminating zero, which LoadStringA counts in its
  // size argument; hence max + 1 below.
  if (max > 511) max = 511;
  LoadStringA(instance, id, text, max + 1);
  return text;
}

void ShowMessage(const ReaderMessage& message, bool quiet) {
  // Id 0 means that there is nothing to say, so callers can pass on a reader's message without
  // testing it.
  if (quiet || message.id == 0) return;
  if (message.error)
    VrmError(message.id);
  else
    VrmInfo(message.id);
}

}  // namespace velcore

using namespace velcore;

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) velcore::instance = self;
  return TRUE;
}

HINSTANCE WINAPI VrmGetInstHandle(void) { return velcore::instance; }

namespace {

// Loads at most 149 characters of text and 14 of caption; longer strings are cut.
int NumberedMessage(int id, UINT captionId, UINT icon) {
  std::string text = LoadText(id, 149);
  std::string caption = LoadText(captionId, 14);
  return MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), MB_OK | icon);
}

}  // namespace

int WINAPI VrmInfo(int messageId) { return NumberedMessage(messageId, 2, MB_ICONINFORMATION); }

int WINAPI VrmError(int messageId) { return NumberedMessage(messageId, 3, MB_ICONEXCLAMATION); }

int WINAPI VrmDebug(const char* text) { return MessageBoxA(GetActiveWindow(), text, "Debug", MB_OK); }

int WINAPI VrmCenterWindow(HWND window) {
  RECT parent, self;
  HWND owner = GetParent(window);
  // Without an owner, or when its rectangle cannot be read, the window is centred on the desktop.
  if (!owner || !GetWindowRect(owner, &parent)) GetWindowRect(GetDesktopWindow(), &parent);
  GetWindowRect(window, &self);
  int width = self.right - self.left;
  int height = self.bottom - self.top;
  // An owner from 100 to 500 and a window 200 wide give 100 + (400 - 200) / 2 = 200. A window
  // wider than its owner gets a negative offset and sticks out equally on both sides.
  int x = parent.left + ((parent.right - parent.left) - width) / 2;
  int y = parent.top + ((parent.bottom - parent.top) - height) / 2;
  // SWP_NOSIZE makes Windows ignore the two zeros for width and height.
  SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_FRAMECHANGED);
  return 1;
}

void WINAPI VrmAddCommas(DWORD value, char* text) { AddCommas(value, text); }
