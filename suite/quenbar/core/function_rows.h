// A row of the main list as it is drawn: its columns and its symbol.
#pragma once

#include <cstdint>
#include <string>

namespace quenbar {

// Export rows are "ordinal.name"; import rows "ordinal.hint.name\tmodule".
// The ordinal runs to the first ".", the hint to the next; the rest is the
// name (exports), or the name and the module split at the tab (imports).
struct FunctionRowColumns {
  std::string ordinal, hint, name, module;
};
FunctionRowColumns SplitFunctionRow(const std::string& text, bool imports);

// velcore's symbol bitmap for a row: imports 5115 (not resolved), 5017 (by
// name) or 5016 (by ordinal); exports 5018 (resident name) or 5019.
int FunctionSymbol(uint32_t itemData, bool imports);

}  // namespace quenbar
