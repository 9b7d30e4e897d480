/*
 * Takes a main-list row apart for drawing: the text is cut at its separators from left to right,
 * while the symbol depends on the item data alone.
 */
#include "function_rows.h"

#include "function_lists.h"

namespace quenbar {

namespace {

// The text up to the first stop character, and the text after it.
std::string Take(std::string* rest, char stop) {
  size_t at = rest->find(stop);
  std::string head = rest->substr(0, at);
  // Without the stop character, head is the whole text and rest becomes empty, so later columns
  // are empty.
  rest->erase(0, at == std::string::npos ? rest->size() : at + 1);
  return head;
}

}  // namespace

FunctionRowColumns SplitFunctionRow(const std::string& text, bool imports) {
  FunctionRowColumns columns;
  std::string rest = text;
  columns.ordinal = Take(&rest, '.');
  if (!imports) {
    // Later dots stay in the name: "7.a.b" gives "7" and "a.b".
    columns.name = rest;
    return columns;
  }
  columns.hint = Take(&rest, '.');
  columns.name = Take(&rest, '\t');
  columns.module = rest;
  return columns;
}

int FunctionSymbol(uint32_t itemData, bool imports) {
  if (imports) {
    if (FunctionItemData::Ordinal(itemData) == 0) return 5115;
    return (itemData & FunctionItemData::kByName) ? 5017 : 5016;
  }
  return (itemData & FunctionItemData::kByOrdinal) ? 5018 : 5019;
}

}  // namespace quenbar
