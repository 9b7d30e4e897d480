/*
 * Maps a line entry's top four bits to colours; combinations without a case of their own come out
 * black.
 */
#include "line_colours.h"

RowColours ColoursForEntry(uint32_t lineEntry) {
  switch (lineEntry >> 28) {
    case 0x1: return {kColourRed, kColourRed, kColourBlack};
    case 0x2: return {kColourBlue, kColourBlue, kColourBlack};
    // Found and import together: the span turns red, the rest keeps the import blue.
    case 0x3: return {kColourMagenta, kColourRed, kColourBlue};
    case 0x4: return {kColourNavy, kColourNavy, kColourBlack};
    case 0x5: return {kColourRose, kColourRed, kColourNavy};
    case 0x8: return {kColourDarkGreen, kColourDarkGreen, kColourBlack};
    case 0x9: return {kColourOrange, kColourRed, kColourDarkGreen};
    default: return {kColourBlack, kColourBlack, kColourBlack};
  }
}
