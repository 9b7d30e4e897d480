#include "settings.h"

namespace {
constexpr const char* kFontSection = "DEFAULT FONT";

int ReadInt(kesdrunState& app, const char* key, int def) {
  return app.host->ProfileInt(kFontSection, key, def, kSettingsFile);
}
}  // namespace

void ReadFontSettings(kesdrunState& app) {
  FontSettings& f = app.defaultLogFont;
  f.height = -ReadInt(app, "F1", 11);
  f.width = ReadInt(app, "F2", 0);
  f.escapement = ReadInt(app, "F3", 0);
  f.orientation = ReadInt(app, "F4", 0);
  f.weight = ReadInt(app, "F5", 400);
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
