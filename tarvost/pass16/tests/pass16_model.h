// A second, independent description of the 16-bit listing pass: the segment
// loop with its two passes, the relocation index, the imported names, the
// data in code, the operand annotations, the notes and the export lines,
// written step by step as plain code over the bytes. It decodes
// instructions with the 16-bit dispatch table (the decoder has tests of its
// own) and writes its lines through the line writers, so that the work
// files of the model and of the pass can be held against each other.
#pragma once

#include "app_state.h"

// Runs in place of DisassembleSegments16 (as the open's listingPass16).
// Cancel, progress and status texts are not modelled; returns 0 when its
// memory cannot be had, 1 otherwise.
int ModelSegments16(kesdrunState& app);
