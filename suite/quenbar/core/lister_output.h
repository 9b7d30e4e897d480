// How the listers write: report lines in the report's exact forms, and main
// list rows cut to the list's 280-character buffer.
#pragma once

#include <cstdint>
#include <string>

#include "function_lists.h"

namespace quenbar {

// printf-style text of any length.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A row: prefix, name and suffix, with the name shortened so that the row
// keeps at most kRowBuffer - 1 characters. Every row kind has its variable
// name (or error text) in the middle: ordinal and hint in front, the module
// after the tab, so a row that is cut still splits into its columns and
// still names its module.
std::string RowText(const std::string& prefix, const std::string& name, const std::string& suffix);

// Writes a row (list) or nothing (report).
void AddRow(FunctionSink& out, const std::string& prefix, const std::string& name, const std::string& suffix,
            uint32_t itemData);

}  // namespace quenbar
