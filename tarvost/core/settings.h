// tarvost's settings in "kolbrin.ini".
#pragma once

#include "app_state.h"

// Reads the "DEFAULT FONT" keys F1 to F17 into the font settings, the font
// dialog's flags, the style name and the font type; missing keys give the
// defaults.
void ReadFontSettings(kesdrunState& app);


// Writes the font settings, the font dialog's flags, the style name and the
// font type into the same keys, so the next start reads them back (F1
// holds minus the height; numbers as decimal text).
void WriteFontSettings(kesdrunState& app);
