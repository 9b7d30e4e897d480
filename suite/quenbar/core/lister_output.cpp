/*
 * Formats text of any length and builds list rows, which AddRow passes on only to a sink that is
 * not a report.
 */
#include "lister_output.h"

#include <cstdarg>
#include <cstdio>

namespace quenbar {

std::string Text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring call uses up args, so the writing call needs its own copy.
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string RowText(const std::string& prefix, const std::string& name, const std::string& suffix) {
  const size_t room = kRowBuffer - 1;
  size_t fixed = prefix.size() + suffix.size();
  // With prefix "12.-." and suffix "\tKERNEL", fixed is 12 and the name keeps 267 characters.
  size_t keep = fixed >= room ? 0 : room - fixed;
  std::string row = prefix + name.substr(0, keep) + suffix;
  if (row.size() > room) row.resize(room);
  return row;
}

void AddRow(FunctionSink& out, const std::string& prefix, const std::string& name, const std::string& suffix,
            uint32_t itemData) {
  if (!out.IsReport()) out.Row(RowText(prefix, name, suffix).c_str(), itemData);
}

}  // namespace quenbar
