// What the parts of velcore.dll share: the instance handle, files as byte
// sources, list-box rows and the readers' messages.
#pragma once

#include <windows.h>

#include <string>

#include "byte_source.h"
#include "module_kinds.h"
#include "velcore.h"

namespace velcore {

extern HINSTANCE instance;

// A file opened for reading through a handle; reads at offsets move the
// handle's position.
class HandleSource : public ByteSource {
 public:
  explicit HandleSource(HANDLE file) : file_(file) {}
  size_t ReadAt(uint64_t offset, void* buffer, size_t length) override;
  uint64_t Size() override;

 private:
  HANDLE file_;
};

// Opens an existing file for reading (shared for reading and writing, as the
// C library's "rb" does); INVALID_HANDLE_VALUE on failure.
HANDLE OpenForReading(const char* path);

// A string of velcore's table (empty when missing), at most max characters.
std::string LoadText(UINT id, int max = 255);

// Shows a reader's message unless quiet.
void ShowMessage(const ReaderMessage& message, bool quiet);

// List-box rows.
int RowCount(HWND list);
std::string RowText(HWND list, int row);
void AddRow(HWND list, const char* text);
void ReplaceRow(HWND list, int row, const char* text);

}  // namespace velcore
