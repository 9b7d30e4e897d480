// Listing page rendering: one screen of rows is drawn into an off-screen
// surface the size of the screen and copied into the listing window.
#pragma once

#include <cstdint>

#include "line_colours.h"
#include "viewer_state.h"

class HostFile;
class TDC;

// Copies the portable font settings into a LOGFONT, and back.
void FontSettingsToLogFont(const FontSettings& f, LOGFONTA& lf);
void LogFontToFontSettings(const LOGFONTA& lf, FontSettings& f);

// Builds the off-screen surface and the listing font from the default font
// settings; sets the text metrics, the row height and the rows on screen.
// Returns 1.
int SetupScreenFont(ViewerState& app);

// Renders the rows from topLine on into the surface. Returns 0 (drawing
// nothing) without a file, else 1.
int RenderListingPage(ViewerState& app, HostFile* file);

// Draws one row at (textX, textY): the bar row on cyan (green when the bar
// line's jump or call can be followed) across the window, plain rows in
// black, flagged rows character by character in their colours; the red
// selection mark in the margin.
void DrawListingLine(ViewerState& app, TDC& dc, char* text, uint32_t first, uint32_t last,
                     const RowColours& colours);

// Lines of a printed page (at least 5: a page holds this number minus 4
// listing lines). Without a usable printer, the page is a US Letter sheet
// (11 inches) at the screen's resolution, in the screen font.
uint32_t CalcPrintLinesPerPage(ViewerState& app);
