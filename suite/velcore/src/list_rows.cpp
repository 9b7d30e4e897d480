// List-box rows as velcore reads and writes them.
#include <cstring>

#include "velcore_internal.h"

namespace velcore {

int RowCount(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); }

std::string RowText(HWND list, int row) {
  LRESULT length = SendMessageA(list, LB_GETTEXTLEN, row, 0);
  if (length == LB_ERR) return std::string();
  // The length leaves out the terminator that LB_GETTEXT writes, hence the extra character; the
  // resize below drops it again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  LRESULT got = SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(got == LB_ERR ? 0 : std::strlen(text.c_str()));
  return text;
}

void AddRow(HWND list, const char* text) {
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void ReplaceRow(HWND list, int row, const char* text) {
  // Deleting a row discards its item data, so it is saved first and set on the new row, which
  // LB_INSERTSTRING puts at the same index without sorting.
  LRESULT data = SendMessageA(list, LB_GETITEMDATA, row, 0);
  SendMessageA(list, LB_DELETESTRING, row, 0);
  SendMessageA(list, LB_INSERTSTRING, row, reinterpret_cast<LPARAM>(text));
  SendMessageA(list, LB_SETITEMDATA, row, data);
}

}  // namespace velcore
