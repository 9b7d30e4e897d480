// The reference lists (imported functions, exported functions, string
// data, menu and dialog references): what each list shows, and the search
// that a double-click on one of its entries starts. The search looks for
// the entry's text in the note lines the listing passes wrote for that
// kind; each further search continues after the last hit and wraps once to
// the code start.
#pragma once

#include <string>
#include <vector>

#include "listing_search.h"

// The entries of the list of `kind` in the order they are added (the list
// sorts them): every imported function of every module (a name imported
// from two modules twice), every export, each string-data text once, the
// referenced menus and menu items, the referenced dialogs and (PE and NE
// files) dialog controls.
std::vector<std::string> ReferenceListEntries(kesdrunState& app, ReferenceKind kind);

// The text a search for a picked entry looks for: the entry itself, for
// an export "Exported fn(): " and the export's name; a byte below 20h in it
// is a blank, as in the listing's lines.
std::string ReferenceSearchText(ReferenceKind kind, const char* pickText);

// One search for the entry `pickText` picked in the list of `kind`. It
// starts after searchLine (the last hit), or for an export of the export
// table six lines above the export's code line, scans
// down with the kind's line filter, and after a miss scans once more from
// the code start. A hit goes onto the highlight bar; a miss after the
// wrap, a cancel, or an export whose code line is missing is reported in a
// box.
void SearchReference(kesdrunState& app, ReferenceKind kind, const char* pickText, SearchUi& ui);
