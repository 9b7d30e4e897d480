/*
 * Loads and stores the default listing font through the host's profile calls, as numbered keys in
 * one section of the settings file. Reading fills app.defaultLogFont and the font dialog's flags,
 * style name and type; writing puts the same fields back under the same keys. A key's number and
 * meaning must therefore stay the same in both directions, or settings already saved load into the
 * wrong field.
 */
#include "settings.h"

#include <cstdio>

namespace {
constexpr const char* kFontSection = "DEFAULT FONT";

int ReadInt(kesdrunState& app, const char* key, int def) {
  return app.host->ProfileInt(kFontSection, key, def, kSettingsFile);
}

void WriteText(kesdrunState& app, const char* key, const char* value) {
  app.host->WriteProfileString(kFontSection, key, value, kSettingsFile);
}

void WriteInt(kesdrunState& app, const char* key, long value) {
  // Fits the longest 64-bit long: 19 digits, a sign and the NUL make 21.
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  WriteText(app, key, text);
}
}  // namespace

void ReadFontSettings(kesdrunState& app) {
  FontSettings& f = app.defaultLogFont;
  // The file holds the height with its sign flipped: the default 11 becomes -11 here, and
  // WriteFontSettings turns -11 back into 11.
  f.height = -ReadInt(app, "F1", 11);
  f.width = ReadInt(app, "F2", 0);
  f.escapement = ReadInt(app, "F3", 0);
  f.orientation = ReadInt(app, "F4", 0);
  f.weight = ReadInt(app, "F5", 400);
  // The cast keeps the low 8 bits, so a hand-edited 256 would load as 0.
  f.italic = static_cast<uint8_t>(ReadInt(app, "F6", 0));
  f.underline = static_cast<uint8_t>(ReadInt(app, "F7", 0));
  f.strikeOut = static_cast<uint8_t>(ReadInt(app, "F8", 0));
  f.charSet = static_cast<uint8_t>(ReadInt(app, "F9", 0));
  f.outPrecision = static_cast<uint8_t>(ReadInt(app, "F10", 3));
  f.clipPrecision = static_cast<uint8_t>(ReadInt(app, "F11", 2));
  f.quality = static_cast<uint8_t>(ReadInt(app, "F12", 1));
  f.pitchAndFamily = static_cast<uint8_t>(ReadInt(app, "F13", 49));
  app.fontDialogFlags = static_cast<uint32_t>(ReadInt(app, "F14", 195));
  app.host->ProfileString(kFontSection, "F15", "Courier New", f.faceName, sizeof f.faceName,
                          kSettingsFile);
  app.host->ProfileString(kFontSection, "F16", "Regular", app.fontStyleName,
                          sizeof app.fontStyleName, kSettingsFile);
  app.fontType = static_cast<uint16_t>(ReadInt(app, "F17", 8192));
}

void WriteFontSettings(kesdrunState& app) {
  const FontSettings& f = app.defaultLogFont;
  WriteInt(app, "F1", -static_cast<long>(f.height));
  WriteInt(app, "F2", f.width);
  WriteInt(app, "F3", f.escapement);
  WriteInt(app, "F4", f.orientation);
  WriteInt(app, "F5", f.weight);
  WriteInt(app, "F6", f.italic);
  WriteInt(app, "F7", f.underline);
  WriteInt(app, "F8", f.strikeOut);
  WriteInt(app, "F9", f.charSet);
  WriteInt(app, "F10", f.outPrecision);
  WriteInt(app, "F11", f.clipPrecision);
  WriteInt(app, "F12", f.quality);
  WriteInt(app, "F13", f.pitchAndFamily);
  WriteInt(app, "F14", static_cast<long>(app.fontDialogFlags));
  // The precision stops the copy at the array's size, so a name that fills faceName with no NUL is
  // not read past its end; the extra byte holds the terminator.
  char face[sizeof f.faceName + 1];
  std::snprintf(face, sizeof face, "%.*s", static_cast<int>(sizeof f.faceName), f.faceName);
  WriteText(app, "F15", face);
  char style[sizeof app.fontStyleName + 1];
  std::snprintf(style, sizeof style, "%.*s", static_cast<int>(sizeof app.fontStyleName),
                app.fontStyleName);
  WriteText(app, "F16", style);
  WriteInt(app, "F17", app.fontType);
}
