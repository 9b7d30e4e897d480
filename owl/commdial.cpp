#include "commdial.h"

#include <cstring>

void TOpenSaveData::SetFilter(const char* filter) {
  filter_.clear();
  if (!filter) return;
  size_t n = std::strlen(filter);
  filter_.assign(filter, filter + n);
  for (char& c : filter_) {
    if (c == '|') c = '\0';
  }
  filter_.push_back('\0');
  filter_.push_back('\0');
}
