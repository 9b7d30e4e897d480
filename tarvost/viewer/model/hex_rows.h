// The hex displays' content, read from the examined file: rows of eight
// bytes, in hexadecimal and as characters. The code display shows 2,560
// bytes from the code address on the top listing line; the data display
// shows the data object (or an NE data segment) in pages of 8,192 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app_state.h"

constexpr uint32_t kHexRowBytes = 8;
constexpr uint32_t kCodeHexBytes = 2560;
constexpr uint32_t kDataHexPageBytes = 8192;

// A row: the address text, the bytes (8, or fewer in the last row of a
// segment or object) as "%02X " each and blanks for the ones a last row
// lacks, so that its characters stand below the others', the separator,
// the bytes as characters (a byte below 20h or above 7Dh as '.').
std::string HexRow(const char* address, const uint8_t* bytes, uint32_t count, const char* separator);

// The code display for the listing line on top (a line with an address):
// `changed` when the line's address differs from the one shown last (which
// it then becomes); `rows` holds the new content, and stays empty when the
// address lies beyond the code (the display keeps what it shows).
struct CodeHexUpdate {
  bool changed = false;
  std::vector<std::string> rows;
};
CodeHexUpdate CodeHexForTopLine(kesdrunState& app, const char* topLine);

// The data display's page datahPage (datahPageCount follows the data's
// size; the last page holds the rest, possibly nothing, which shows as one
// row of zeros): the data object,
// or in an NE file the data segment datahSegment (an NE file without data
// segments shows nothing: no rows, no caption).
struct DataHexPage {
  std::string caption;
  bool previousPage = false, nextPage = false;
  bool previousSegment = false, nextSegment = false;
  std::vector<std::string> rows;
};
DataHexPage DataHexForPage(kesdrunState& app);

// The page and segment buttons: one step forward (+1) or back (-1). False
// (the caller beeps) when there is no page or segment in that direction;
// the page or segment then stays.
bool StepDataPage(kesdrunState& app, int delta);
bool StepDataSegment(kesdrunState& app, int delta);
