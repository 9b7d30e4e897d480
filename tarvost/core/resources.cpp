#include "resources.h"

#include <cstdio>
#include <cstring>

#include "byte_view.h"
#include "image_io.h"
#include "text_copy.h"

namespace {

constexpr uint32_t kTypeMenu = 4;
constexpr uint32_t kTypeDialog = 5;
constexpr int kMaxResources = 60;
constexpr size_t kMenuNameMax = 14;
constexpr size_t kDialogNameMax = 19;
constexpr size_t kItemTextChars = 39;
// Dialog style bit: the template carries a font.
constexpr uint32_t kDsSetFont = 0x40;
// The language a resource is read in when it has it (or a neutral one).
constexpr uint32_t kLanguageUsEnglish = 0x409;
// The NE resource table and the names it points at lie within 64 KB of
// its start (its offsets are 16-bit).
constexpr uint32_t kNeTableSpan = 0x10000 + 0x100;
// Menu and dialog templates are read up to this size; 200 items or
// controls fit in far less.
constexpr uint64_t kMaxTemplateBytes = 256 * 1024;

struct ResourceEntry {
  char name[20];
  uint32_t id;
  uint64_t dataOffset;
  uint64_t dataSize;
};

// A resource's bytes as read from the file (the file may supply fewer than
// the header claims; the view covers what it did supply).
class ResourceData : public FileBlock {
 public:
  ResourceData(kesdrunState& app, uint64_t offset, uint64_t size)
      : FileBlock(app, offset, size < kMaxTemplateBytes ? size : kMaxTemplateBytes) {}
};

// Appends one character of an item text: "&" dropped, tab and backspace as
// three blanks, the first kItemTextChars characters kept.
void AddItemChar(uint16_t c, char* text, size_t* len, size_t* taken) {
  if (c == '&' || *taken >= kItemTextChars) return;
  ++*taken;
  if (c == 9 || c == 8) {
    for (int i = 0; i < 3; ++i) text[(*len)++] = ' ';
  } else {
    text[(*len)++] = NarrowChar(c);
  }
  text[*len] = '\0';
}

// Position after the 0 word that ends a 16-bit string starting at pos, or
// the view's size when the string runs to its end.
uint32_t SkipWideString(const ByteView& v, uint32_t pos) {
  uint16_t w;
  while (v.U16(pos, &w)) {
    pos += 2;
    if (w == 0) return pos;
  }
  return v.size;
}

// Position after the NUL that ends an 8-bit string starting at pos.
uint32_t SkipString(const ByteView& v, uint32_t pos) {
  uint8_t b;
  while (v.U8(pos, &b)) {
    ++pos;
    if (b == 0) return pos;
  }
  return v.size;
}

// --- PE resource directory

// The data entry of one language of a resource, from its language
// directory at dir: the neutral or U.S. English one when the resource has
// it, else the first. False when the directory has no id entry or the
// chosen entry is no data entry.
bool ChooseLanguage(kesdrunState& app, uint64_t dir, uint32_t* dataEntry) {
  uint16_t named, ids;
  if (!ReadInputU16(app, dir + 12, &named) || !ReadInputU16(app, dir + 14, &ids) || ids == 0) return false;
  const uint32_t count = uint32_t(named) + ids;
  ResourceData entries(app, dir + 16, 8ull * count);
  if (!entries.ok()) return false;
  const ByteView& v = entries.view;
  uint32_t chosen = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t language;
    if (!v.U32(8ull * i, &language)) break;
    const bool neutral = language <= 0xFFFF && (language & 0x3FF) == 0;
    if (neutral || language == kLanguageUsEnglish) {
      chosen = i;
      break;
    }
  }
  return v.U32(8ull * chosen + 4, dataEntry) && !(*dataEntry & 0x80000000u);
}

// Walks root, type and resource directories for one type. Returns the
// number of resources found (into entries), or 0 when the walk fails.
uint32_t WalkPeResources(kesdrunState& app, uint32_t type, size_t nameMax, const char* idFormat,
                         bool dialogs, ResourceEntry* entries) {
  const uint64_t root = app.resourceFileOffset;
  uint16_t idCount;
  if (!ReadInputU16(app, root + 14, &idCount)) return 0;
  int rootEntries = idCount < kMaxResources ? idCount : kMaxResources;
  uint32_t typeDir = 0;
  bool found = false;
  for (int i = 0; i < rootEntries && !found; ++i) {
    uint32_t id, offset;
    if (!ReadInputU32(app, root + 16 + 8u * i, &id) ||
        !ReadInputU32(app, root + 20 + 8u * i, &offset)) {
      return 0;
    }
    if (id == type && (offset & 0x80000000u)) {
      typeDir = offset & 0x0FFFFFFFu;
      found = true;
    }
  }
  if (!found) return 0;

  uint16_t named, ids;
  if (!ReadInputU16(app, root + typeDir + 12, &named) ||
      !ReadInputU16(app, root + typeDir + 14, &ids)) {
    return 0;
  }
  int count = named + ids;
  if (count > kMaxResources) count = kMaxResources;
  for (int n = 0; n < count; ++n) {
    ResourceEntry& e = entries[n];
    uint64_t at = root + typeDir + 16 + 8u * n;
    uint32_t nameField, offset;
    if (!ReadInputU32(app, at, &nameField) || !ReadInputU32(app, at + 4, &offset)) return 0;
    if (nameField & 0x80000000u) {
      // A counted UTF-16 string; the low bytes of its first characters.
      uint64_t str = root + (nameField & 0x7FFFFFFFu);
      uint16_t length = 0;
      ReadInputU16(app, str, &length);
      size_t take = length < nameMax ? length : nameMax;
      uint8_t wide[2 * 19];
      uint32_t got = ReadInputAt(app, str + 2, wide, static_cast<uint32_t>(2 * take));
      size_t k = 0;
      for (; k < take && 2 * k + 1 < got; ++k) e.name[k] = NarrowChar(GetU16(wide + 2 * k));
      e.name[k] = '\0';
      e.id = 0;
    } else {
      e.id = nameField;
      char text[32];
      std::snprintf(text, sizeof text, idFormat, nameField);
      CopyText(e.name, nameMax + 1, text);
    }
    if (dialogs && !(offset & 0x80000000u)) return 0;
    uint32_t dataEntry;
    if (!ChooseLanguage(app, root + (offset & 0x0FFFFFFFu), &dataEntry)) return 0;
    uint32_t rva, size;
    if (!ReadInputU32(app, root + dataEntry, &rva) || !ReadInputU32(app, root + dataEntry + 4, &size)) {
      return 0;
    }
    e.dataOffset = static_cast<uint32_t>(rva + app.resourceDelta);
    e.dataSize = size;
  }
  return static_cast<uint32_t>(count);
}

// --- NE resource table

// Walks the NE resource table for one type. Returns the number of
// resources found (into entries), or 0.
uint32_t WalkNeResources(kesdrunState& app, uint32_t type, size_t nameMax, const char* idFormat,
                         ResourceEntry* entries) {
  ResourceData table(app, app.resourceDelta, kNeTableSpan);
  if (!table.ok()) return 0;
  const ByteView& v = table.view;
  uint16_t shift;
  if (!v.U16(0, &shift) || shift >= 32) return 0;
  uint32_t pos = 2;
  for (;;) {
    uint16_t typeId, count;
    if (!v.Has(pos, 20) || !v.U16(pos, &typeId) || !v.U16(pos + 2, &count)) return 0;
    if (typeId == 0) return 0;
    if ((typeId & 0x8000) && (typeId & 0x7FFFu) == type) break;
    // Past this type's header and all of its entries.
    pos += 8 + 12u * count;
  }
  uint16_t count = 0;
  v.U16(pos + 2, &count);
  int n = count < kMaxResources ? count : kMaxResources;
  int stored = 0;
  for (int i = 0; i < n; ++i) {
    uint32_t at = pos + 8 + 12u * i;
    uint16_t offset, length, id;
    if (!v.U16(at, &offset) || !v.U16(at + 2, &length) || !v.U16(at + 6, &id)) break;
    ResourceEntry& e = entries[stored++];
    if (id & 0x8000) {
      e.id = id & 0x7FFFu;
      char text[32];
      std::snprintf(text, sizeof text, idFormat, e.id);
      CopyText(e.name, nameMax + 1, text);
    } else {
      // A length-prefixed name in the resource table.
      CopyCountedString(v, id, e.name, nameMax);
      e.id = 0;
    }
    e.dataOffset = static_cast<uint64_t>(offset) << shift;
    e.dataSize = static_cast<uint64_t>(length) << shift;
  }
  return static_cast<uint32_t>(stored);
}

// Reads menu items from pos of a template into the record. wide: 16-bit
// text (PE), else 8-bit (NE).
void ReadMenuItems(const ByteView& v, uint32_t pos, bool wide, MenuRecord& menu) {
  menu.itemCount = 0;
  while (menu.itemCount < kMaxMenuItems) {
    uint16_t flags, id = 0;
    if (!v.U16(pos, &flags)) break;
    pos += 2;
    if (!(flags & kMenuPopup)) {
      if (!v.U16(pos, &id)) break;
      pos += 2;
    }
    MenuItemRecord& item = menu.items[menu.itemCount];
    item = MenuItemRecord{};
    size_t len = 0, taken = 0;
    bool ended = false;
    if (wide) {
      uint16_t c;
      while (v.U16(pos, &c)) {
        pos += 2;
        if (c == 0) {
          ended = true;
          break;
        }
        AddItemChar(c, item.text, &len, &taken);
      }
    } else {
      uint8_t c;
      while (v.U8(pos, &c)) {
        ++pos;
        if (c == 0) {
          ended = true;
          break;
        }
        AddItemChar(c, item.text, &len, &taken);
      }
    }
    if (flags == 0 && id == 0) {
      if (!ended) break;
      continue;  // a separator
    }
    item.flags = flags;
    item.id = id;
    item.referenced = 0;
    ++menu.itemCount;
    if (!ended) break;
  }
}

// Fills one menu record per resource found. A PE template without the
// zero version and header size marks the menus as unrecognized and ends
// the reading; an NE one fails it.
uint32_t ReadMenus(kesdrunState& app, const ResourceEntry* entries, uint32_t count, bool pe) {
  for (uint32_t m = 0; m < count; ++m) {
    MenuRecord& menu = app.menus[m];
    CopyText(menu.name, sizeof menu.name, entries[m].name);
    menu.menuId = entries[m].id;
    menu.itemCount = 0;
    ResourceData data(app, entries[m].dataOffset, entries[m].dataSize);
    if (!data.ok()) return 0;
    uint16_t version, headerSize;
    const bool hasHeader = data.view.U16(0, &version) && data.view.U16(2, &headerSize);
    if (pe) {
      if (!hasHeader) continue;
      if (version != 0 || headerSize != 0) {
        app.menusUnrecognized = 1;
        return count;
      }
    } else if (!hasHeader || version != 0 || headerSize != 0) {
      return 0;
    }
    ReadMenuItems(data.view, 4, pe, menu);
  }
  return count;
}

// Position after a name-or-ordinal field of a dialog template: FFFFh and a
// number, or a 16-bit string (empty: a single 0 word).
uint32_t SkipNameOrOrdinal(const ByteView& v, uint32_t pos) {
  uint16_t w;
  if (v.U16(pos, &w) && w == 0xFFFF) return pos + 4;
  return SkipWideString(v, pos);
}

// The extended dialog template starts with its version 1 and FFFFh.
bool IsExtendedDialog(const ByteView& v) {
  uint16_t version, signature;
  return v.U16(0, &version) && v.U16(2, &signature) && version == 1 && signature == 0xFFFF;
}

// A dialog in the extended template format: help id, extended style,
// style, control count, x, y, cx, cy, menu, class, caption, and the font
// (point size, weight, italic, character set, face) when the style asks for
// one; then the controls, each on a 4-byte boundary: help id, extended
// style, style, x, y, cx, cy, a 32-bit id (its low 16 bits are recorded),
// class, text and the creation data with its length before it.
void ReadExtendedDialog(const ByteView& v, DialogRecord& dialog) {
  uint16_t templateCount;
  if (!v.U32(8, &dialog.extendedStyle) || !v.U32(12, &dialog.style) || !v.U16(16, &templateCount) ||
      !v.U16(18, &dialog.x) || !v.U16(20, &dialog.y) || !v.U16(22, &dialog.cx) || !v.U16(24, &dialog.cy)) {
    return;
  }
  uint32_t pos = SkipNameOrOrdinal(v, SkipNameOrOrdinal(v, 26));
  uint16_t w;
  if (v.U16(pos, &w) && w != 0) dialog.captionOffset = v.fileBase + pos;
  pos = SkipWideString(v, pos);
  if (dialog.style & kDsSetFont) pos = SkipWideString(v, pos + 6);

  const int wanted = templateCount < kMaxDialogControls ? templateCount : kMaxDialogControls;
  for (int c = 0; c < wanted; ++c) {
    pos = (pos + 3) & ~3u;
    uint32_t id;
    if (!v.U32(pos + 20, &id)) break;
    DialogControlRecord& control = dialog.controls[dialog.controlCount++];
    control = DialogControlRecord{};
    control.controlId = id & 0xFFFF;
    pos += 24;
    if (!v.U16(pos, &w)) break;
    if (w != 0xFFFF && w != 0) control.classOffset = v.fileBase + pos;
    pos = SkipNameOrOrdinal(v, pos);
    if (!v.U16(pos, &w)) break;
    if (w != 0xFFFF && w != 0) control.textOffset = v.fileBase + pos;
    pos = SkipNameOrOrdinal(v, pos);
    uint16_t extra;
    if (!v.U16(pos, &extra)) break;
    pos += 2 + extra;
  }
}

}  // namespace

uint32_t ReadPeMenus(kesdrunState& app) {
  app.menusUnrecognized = 0;
  static_assert(kMaxMenus == kMaxResources, "one record per resource");
  ResourceEntry entries[kMaxResources];
  uint32_t count = WalkPeResources(app, kTypeMenu, kMenuNameMax, "MenuID_%04X", false, entries);
  return ReadMenus(app, entries, count, true);
}

uint32_t ReadPeDialogs(kesdrunState& app) {
  ResourceEntry entries[kMaxResources];
  uint32_t count = WalkPeResources(app, kTypeDialog, kDialogNameMax, "DialogID_%04X", true, entries);
  for (uint32_t d = 0; d < count; ++d) {
    DialogRecord& dialog = app.dialogs[d];
    CopyText(dialog.name, sizeof dialog.name, entries[d].name);
    dialog.dialogId = entries[d].id;
    dialog.menuRef = dialog.classRef = dialog.captionOffset = 0;
    dialog.controlCount = 0;
    ResourceData data(app, entries[d].dataOffset, entries[d].dataSize);
    if (!data.ok()) return 0;
    const ByteView& v = data.view;
    if (IsExtendedDialog(v)) {
      ReadExtendedDialog(v, dialog);
      continue;
    }
    uint16_t templateCount;
    if (!v.U32(0, &dialog.style) || !v.U32(4, &dialog.extendedStyle) || !v.U16(8, &templateCount) ||
        !v.U16(10, &dialog.x) || !v.U16(12, &dialog.y) || !v.U16(14, &dialog.cx) ||
        !v.U16(16, &dialog.cy)) {
      continue;
    }
    // Menu and class words, then the caption's first word.
    uint32_t menuAndClass;
    uint16_t word;
    if (!v.U32(18, &menuAndClass) || !v.U16(22, &word)) continue;
    uint32_t pos = 24;
    if (menuAndClass == 0 && word != 0) {
      dialog.captionOffset = v.fileBase + 22;
      pos = SkipWideString(v, 22);
    }
    if (dialog.style & kDsSetFont) pos = SkipWideString(v, pos + 2);

    int wanted = templateCount < kMaxDialogControls ? templateCount : kMaxDialogControls;
    for (int c = 0; c < wanted; ++c) {
      // Find the item: past 0 words and the non-zero words of the style to
      // the extended style's two 0 words; the item starts 8 bytes back.
      uint16_t w;
      while (v.U16(pos, &w) && w == 0) pos += 2;
      while (v.U16(pos, &w) && w != 0) pos += 2;
      if (!v.Has(pos, 2)) break;  // the template ended first
      pos += 2;
      if (!v.U16(pos, &w)) break;
      if (w != 0) return 0;
      pos += 2;
      if (pos < 8) break;
      uint32_t item = pos - 8;
      uint16_t id;
      if (!v.U16(item + 16, &id)) break;
      DialogControlRecord& control = dialog.controls[dialog.controlCount++];
      control = DialogControlRecord{};
      control.controlId = id;
      pos = item + 18;
      // Class: a string, or 0xFFFF and a class number.
      uint16_t first, second;
      if (!v.U16(pos, &first) || !v.U16(pos + 2, &second)) break;
      if (second != 0 && (second & 0xFF) < 0x80) {
        control.classOffset = v.fileBase + pos;
        pos = SkipWideString(v, pos);
      } else {
        pos += 4;
      }
      // Text: 0xFFFF and a resource number, a string, or none.
      uint16_t text;
      if (!v.U16(pos, &text)) break;
      if (text == 0xFFFF) {
        pos += 4;
      } else if (text != 0 && (text & 0xFF) < 0x80) {
        control.textOffset = v.fileBase + pos;
        pos = SkipWideString(v, pos);
      } else {
        pos += 2;
      }
    }
  }
  return count;
}

uint32_t ReadNeMenus(kesdrunState& app) {
  app.menusUnrecognized = 0;
  ResourceEntry entries[kMaxResources];
  uint32_t count = WalkNeResources(app, kTypeMenu, kMenuNameMax, "MenuID_%04X", entries);
  return ReadMenus(app, entries, count, false);
}

uint32_t ReadNeDialogs(kesdrunState& app) {
  ResourceEntry entries[kMaxResources];
  uint32_t count = WalkNeResources(app, kTypeDialog, kDialogNameMax, "DialogID_%04X", entries);
  for (uint32_t d = 0; d < count; ++d) {
    DialogRecord& dialog = app.dialogs[d];
    CopyText(dialog.name, sizeof dialog.name, entries[d].name);
    dialog.dialogId = entries[d].id;
    dialog.extendedStyle = 0;
    dialog.menuRef = dialog.classRef = dialog.captionOffset = 0;
    dialog.controlCount = 0;
    ResourceData data(app, entries[d].dataOffset, entries[d].dataSize);
    if (!data.ok()) return 0;
    const ByteView& v = data.view;
    uint8_t templateCount, b;
    if (!v.U32(0, &dialog.style) || !v.U8(4, &templateCount) || !v.U16(5, &dialog.x) ||
        !v.U16(7, &dialog.y) || !v.U16(9, &dialog.cx) || !v.U16(11, &dialog.cy)) {
      continue;
    }
    uint32_t pos = 13;
    // Menu: none, an ordinal, or a name.
    if (!v.U8(pos, &b)) continue;
    if (b == 0) {
      pos += 1;
    } else if (b == 0xFF) {
      uint16_t ordinal = 0;
      v.U16(pos + 1, &ordinal);
      dialog.menuRef = 0x80000000u + ordinal;
      pos += 3;
    } else {
      dialog.menuRef = v.fileBase + pos;
      pos = SkipString(v, pos);
    }
    // Class and caption: a name each, or an empty string.
    if (!v.U8(pos, &b)) continue;
    if (b != 0) {
      dialog.classRef = v.fileBase + pos;
      pos = SkipString(v, pos);
    } else {
      pos += 1;
    }
    if (!v.U8(pos, &b)) continue;
    if (b != 0) {
      dialog.captionOffset = v.fileBase + pos;
      pos = SkipString(v, pos);
    } else {
      pos += 1;
    }
    if (dialog.style & kDsSetFont) pos = SkipString(v, pos + 2);

    int wanted = templateCount < kMaxDialogControls ? templateCount : kMaxDialogControls;
    for (int c = 0; c < wanted; ++c) {
      uint16_t id;
      uint32_t style;
      if (!v.U16(pos + 8, &id) || !v.U32(pos + 10, &style)) break;
      pos += 14;
      DialogControlRecord& control = dialog.controls[dialog.controlCount++];
      control = DialogControlRecord{};
      control.controlId = id;
      if (!v.U8(pos, &b)) break;
      if (b != 0 && !(b & 0x80)) {
        control.classOffset = v.fileBase + pos;
        pos = SkipString(v, pos);
      } else {
        pos += 1;
      }
      if (!v.U8(pos, &b)) break;
      if (b != 0 && !(b & 0x80)) {
        control.textOffset = v.fileBase + pos;
        pos = SkipString(v, pos);
      } else {
        pos += 1;
      }
      pos += 1;  // length of the creation data, not used
    }
  }
  return count;
}

void ReadResourceText(kesdrunState& app, uint32_t offset, bool wide, char* out) {
  out[0] = '\0';
  if (offset == 0) return;
  const uint32_t maxChars = kResourceTextSize - 1;
  uint8_t raw[2 * kResourceTextSize];
  uint32_t step = wide ? 2 : 1;
  uint32_t got = ReadInputAt(app, offset, raw, maxChars * step);
  size_t len = 0;
  bool terminated = false;
  for (uint32_t i = 0; i < maxChars && (i + 1) * step <= got; ++i) {
    uint16_t c = wide ? GetU16(raw + 2 * i) : raw[i];
    out[len++] = NarrowChar(c);
    if (c == '\n' || c == '\0') {
      terminated = true;
      break;
    }
  }
  // The last character read is dropped: the line feed or NUL that ended
  // the text, or the 79th character.
  if (len > 0 && (terminated || len == maxChars)) --len;
  out[len] = '\0';
}

void ReadControlText(kesdrunState& app, uint32_t offset, bool wide, char* out) {
  out[0] = '\0';
  if (offset == 0) return;
  const uint32_t step = wide ? 2 : 1;
  uint8_t raw[2 * kControlTextMax];
  const uint32_t got = ReadInputAt(app, offset, raw, kControlTextMax * step);
  uint32_t n = 0;
  for (uint32_t k = 0; k < kControlTextMax && (k + 1) * step <= got; ++k) {
    const uint16_t c = wide ? GetU16(raw + 2 * k) : raw[k];
    if (c == 0) break;
    out[n++] = NarrowChar(c);
    if (c == 0x0A) break;
  }
  out[n] = '\0';
}
