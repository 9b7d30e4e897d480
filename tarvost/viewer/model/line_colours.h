// The colours of a listing row, chosen by the flag nibble of its LineEntry
// (bit 28 found, 29 import note, 30 export line, 31 reference note), and
// the colour of each character (inside or outside the marked span).
#pragma once

#include <cstdint>

// A colour in the platform's layout (0x00BBGGRR).
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

constexpr uint32_t kColourBlack = Rgb(0, 0, 0);
constexpr uint32_t kColourWhite = Rgb(255, 255, 255);
constexpr uint32_t kColourLightGrey = Rgb(192, 192, 192);
constexpr uint32_t kColourRed = Rgb(255, 0, 0);
constexpr uint32_t kColourBlue = Rgb(0, 0, 255);
constexpr uint32_t kColourMagenta = Rgb(255, 0, 255);
constexpr uint32_t kColourNavy = Rgb(0, 0, 128);
constexpr uint32_t kColourRose = Rgb(255, 0, 128);
constexpr uint32_t kColourDarkGreen = Rgb(0, 128, 0);
constexpr uint32_t kColourOrange = Rgb(255, 128, 0);
constexpr uint32_t kColourCyan = Rgb(0, 255, 255);
constexpr uint32_t kColourGreen = Rgb(0, 255, 0);

struct RowColours {
  uint32_t c;        // the row's colour (black for a plain row)
  uint32_t inside;   // characters of the marked span
  uint32_t outside;  // the rest of the row
};

RowColours ColoursForEntry(uint32_t lineEntry);

// The colour of character `column` when the span runs from `first` to
// `last`, both included.
inline uint32_t CharacterColour(const RowColours& colours, uint32_t column, uint32_t first,
                                uint32_t last) {
  return column >= first && column <= last ? colours.inside : colours.outside;
}
