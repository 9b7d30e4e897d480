#include "reference_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "file_tables.h"
#include "listing_format.h"
#include "listing_store.h"
#include "navigation.h"
#include "open_file.h"
#include "resources.h"

namespace {

// A name field of a table read from the file, up to its terminator or its
// end.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

void ImportEntries(const kesdrunState& app, std::vector<std::string>& out) {
  const uint32_t modules = std::min<uint32_t>(app.importModuleCount, kMaxImportModules);
  for (uint32_t m = 0; m < modules; ++m) {
    const ImportModuleRecord& module = app.importModules[m];
    const uint32_t count = std::min<uint32_t>(module.functionCount, kMaxImportFunctions);
    for (uint32_t f = 0; f < count; ++f) out.push_back(Field(module.functions[f].name));
  }
}

void ExportEntries(const kesdrunState& app, std::vector<std::string>& out) {
  if (!app.exportNames) return;
  const uint32_t count = std::min<uint32_t>(app.exportCount, kMaxExports);
  for (uint32_t i = 0; i < count; ++i) out.push_back(Field(app.exportNames[i]));
}

// The pool's texts, each once; offsets that lie outside the pool (a damaged
// project file) give nothing.
void DataEntries(const kesdrunState& app, std::vector<std::string>& out) {
  if (!app.stringRefText || !app.stringRefOffsets) return;
  const uint32_t count = std::min<uint32_t>(app.stringRefCount, kStringRefOffsetBytes / 4);
  std::set<std::string> listed;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = app.stringRefOffsets[i];
    if (offset >= kStringRefTextBytes) continue;
    const char* text = app.stringRefText + offset;
    std::string entry(text, strnlen(text, kStringRefTextBytes - offset));
    if (listed.insert(entry).second) out.push_back(std::move(entry));
  }
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[kLineBufferSize];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

void MenuEntries(const kesdrunState& app, std::vector<std::string>& out) {
  const uint32_t menus = std::min<uint32_t>(app.menuCount, kMaxMenus);
  for (uint32_t m = 0; m < menus; ++m) {
    const MenuRecord& menu = app.menus[m];
    const std::string name = Field(menu.name);
    if (menu.referenced) out.push_back(Format("Menu: %s ", name.c_str()));
    const uint32_t items = std::min<uint32_t>(menu.itemCount, kMaxMenuItems);
    for (uint32_t i = 0; i < items; ++i) {
      const MenuItemRecord& item = menu.items[i];
      if (!item.referenced) continue;
      out.push_back(Format("Menu: %s, Item: \"%s\"", name.c_str(), Field(item.text).c_str()));
    }
  }
}

// Controls are listed for PE and NE files only; their texts come from the
// examined file (16-bit characters in PE files, bytes in NE files).
void DialogEntries(kesdrunState& app, std::vector<std::string>& out) {
  const uint32_t dialogs = std::min<uint32_t>(app.dialogCount, kMaxDialogs);
  const bool controls = app.isPeFile || app.isNeFile;
  for (uint32_t d = 0; d < dialogs; ++d) {
    const DialogRecord& dialog = app.dialogs[d];
    const std::string name = Field(dialog.name);
    if (dialog.referenced) out.push_back(Format("Dialog: %s ", name.c_str()));
    if (!controls) continue;
    const uint32_t count = std::min<uint32_t>(dialog.controlCount, kMaxDialogControls);
    for (uint32_t c = 0; c < count; ++c) {
      const DialogControlRecord& control = dialog.controls[c];
      if (!control.referenced) continue;
      char text[kControlTextMax + 1];
      ReadControlText(app, control.textOffset, !app.isNeFile, text);
      out.push_back(Format("Dialog: %s, CONTROL_ID:%04X, \"%s\"", name.c_str(),
                           static_cast<unsigned>(control.controlId), text));
    }
  }
}

// What a reference search of one kind says: its status text while it
// runs, and its box when it fails (owned by its list, or by the frame).
struct KindTexts {
  ReferenceKind kind;
  const char* status;
  const char* cancelled;
  const char* notFound;
  const char* caption;
  ReferenceKind owner;
};

const KindTexts kKindTexts[] = {
    {ReferenceKind::None, "Text search in Progress -- Please Wait.", "Reference Not Found",
     "Reference Not Found", nullptr, ReferenceKind::None},
    {ReferenceKind::Import, "Import reference search in Progress -- Please Wait.",
     "Import Search Cancelled", "Import Reference Not Found.", "Import Search Message",
     ReferenceKind::Import},
    {ReferenceKind::Export, "Export reference search in Progress -- Please Wait.",
     "Export Search Cancelled", "Export Reference Not Found.", "Export Search Message",
     ReferenceKind::Export},
    {ReferenceKind::Data, "Data reference search in Progress -- Please Wait.",
     "Data Search Cancelled", "Data Reference Not Found.", "Data Search Message",
     ReferenceKind::Data},
    {ReferenceKind::Menu, "Menu reference search in Progress -- Please Wait.",
     "Menu Reference Search Cancelled", "Menu Reference Not Found.", "Menu Search Message",
     ReferenceKind::Menu},
    // A cancelled dialog search says so rather than "not found".
    {ReferenceKind::Dialog, "Dialog reference search in Progress -- Please Wait.",
     "Dialog Reference Search Cancelled", "Reference Not Found", nullptr, ReferenceKind::None},
};

const KindTexts& TextsOf(ReferenceKind kind) {
  for (const KindTexts& texts : kKindTexts) {
    if (texts.kind == kind) return texts;
  }
  return kKindTexts[0];
}

// The line after searchLine, where a search continues.
void StepPastSearchLine(kesdrunState& app) {
  if (app.searchLine + 1 < app.lineCount) ++app.searchLine;
}

// The export's index in the export table, or -1.
int ExportIndex(const kesdrunState& app, const char* name) {
  if (!app.exportNames || !app.exportAddresses) return -1;
  const uint32_t count = std::min<uint32_t>(app.exportCount, kMaxExports);
  for (uint32_t i = 0; i < count; ++i) {
    if (Field(app.exportNames[i]) == name) return static_cast<int>(i);
  }
  return -1;
}

// The line of the export's code (marked as found), or false when the
// listing has none. A 16-bit export's address holds its segment in the
// high 16 bits and its offset in the low ones; the segment comes from the
// file and is looked up only when it is one of the code segments read.
bool ExportCodeLine(kesdrunState& app, uint32_t index, uint32_t* line) {
  const uint32_t address = app.exportAddresses[index];
  char target[16];
  if (SixteenBitListing(app)) {
    const uint32_t segment = address >> 16;
    if (!IsCodeSegment(app, segment)) return false;
    std::snprintf(target, sizeof target, ":%04u.%04X", segment, address & 0xFFFFu);
  } else {
    std::snprintf(target, sizeof target, ":%08X", address);
  }
  const uint32_t h = LocateCodeAddress(app, target);
  if (h == 0) return false;
  *line = h - 1;
  return true;
}

// One downward scan from searchLine; a hit goes onto the bar.
bool Scan(kesdrunState& app, const std::string& text, ReferenceKind kind, SearchUi& ui) {
  const uint32_t h = SearchListing(app, text.c_str(), app.searchLine, true, true, kind, ui);
  app.lastSearchHit = h;
  if (h) ShowHit(app, h);
  return h != 0;
}

}  // namespace

std::vector<std::string> ReferenceListEntries(kesdrunState& app, ReferenceKind kind) {
  std::vector<std::string> out;
  switch (kind) {
    case ReferenceKind::Import: ImportEntries(app, out); break;
    case ReferenceKind::Export: ExportEntries(app, out); break;
    case ReferenceKind::Data: DataEntries(app, out); break;
    case ReferenceKind::Menu: MenuEntries(app, out); break;
    case ReferenceKind::Dialog: DialogEntries(app, out); break;
    case ReferenceKind::None: break;
  }
  return out;
}

std::string ReferenceSearchText(ReferenceKind kind, const char* pickText) {
  std::string text = kind == ReferenceKind::Export ? "Exported fn(): " : "";
  text += pickText ? pickText : "";
  BlankControlBytes(text.data(), text.size());
  return text;
}

void SearchReference(kesdrunState& app, ReferenceKind kind, const char* pickText, SearchUi& ui) {
  const KindTexts& texts = TextsOf(kind);
  ui.SetBusy(true);
  app.host->SetStatusText(texts.status);
  app.buttonSearchCancelled = 0;
  app.searchCaseSensitive = 1;
  app.searchDown = 1;
  const std::string text = ReferenceSearchText(kind, pickText);

  // An export is looked for from six lines above its code line, where its
  // export lines stand; any other entry after the last hit.
  bool found = false;
  bool canScan = true;
  const int exportIndex = kind == ReferenceKind::Export ? ExportIndex(app, pickText) : -1;
  if (exportIndex >= 0) {
    uint32_t line = 0;
    canScan = ExportCodeLine(app, static_cast<uint32_t>(exportIndex), &line);
    if (canScan) app.searchLine = line > 6 ? line - 6 : 0;
  } else {
    StepPastSearchLine(app);
  }
  if (canScan) {
    found = Scan(app, text, kind, ui);
    if (!found && !app.searchCancelled) {
      app.searchLine = app.codeStartLine;
      StepPastSearchLine(app);
      found = Scan(app, text, kind, ui);
    }
  }
  if (found) ui.KeepClearOfHit(app.lastSearchHit - 1);
  if (!found) {
    app.host->Beep();
    ui.ShowReferenceMessage(texts.owner, app.searchCancelled ? texts.cancelled : texts.notFound,
                            texts.caption);
    app.searchCancelled = 0;
    app.buttonSearchCancelled = 0;
  }
  ui.SetBusy(false);
  ui.Repaint();
}
