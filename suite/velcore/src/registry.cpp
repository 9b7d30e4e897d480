// The suite's settings: one key per program under HKEY_CURRENT_USER, one
// subkey per section; one-byte binary flags and strings stored without their
// terminating zero.
#include <cstring>

#include "names.h"
#include "velcore_internal.h"

using namespace velcore;

int WINAPI VrmReadRegEntry(const char* section, const char* valueName, void* buffer, DWORD size,
                           int productId) {
  if (size == 0) size = 1;
  std::string path = RegistryKeyPath(productId, section);
  HKEY key;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
    return 0;
  if (disposition == REG_CREATED_NEW_KEY) {  // a new key holds nothing
    RegCloseKey(key);
    return 0;
  }
  // Read into a copy first: a value that does not fit must leave the
  // caller's default untouched.
  std::string data(size, '\0');
  DWORD got = size;
  LONG status = RegQueryValueExA(key, valueName, nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(&data[0]), &got);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || got > size) return 0;
  char* out = static_cast<char*>(buffer);
  std::memcpy(out, data.data(), got);
  // A string comes back terminated within the buffer, also when it fills
  // it; a one-byte value keeps its byte.
  if (got < size)
    out[got] = 0;
  else if (size > 1)
    out[size - 1] = 0;
  return 1;
}

LONG WINAPI VrmSaveRegEntry(const char* section, const char* valueName, const void* data,
                            DWORD size, int productId) {
  std::string path = RegistryKeyPath(productId, section);
  HKEY key;
  DWORD disposition = 0;
  LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition);
  if (status != ERROR_SUCCESS) return status;
  if (size == 0)
    RegSetValueExA(key, valueName, 0, REG_BINARY, static_cast<const BYTE*>(data), 1);
  else
    RegSetValueExA(key, valueName, 0, REG_SZ, static_cast<const BYTE*>(data), size);
  return RegCloseKey(key);
}
