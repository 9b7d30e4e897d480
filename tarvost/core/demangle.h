// Turns an encoded function name that starts with "@" (class, method and
// argument codes, as in "@TMessageBar@SetText$qpxc") into a readable
// prototype ("TMessageBar::SetText(const char*)"). What cannot be decoded is
// returned as the encoded text itself. Every result fits in 80 characters.
#pragma once

#include <cstddef>

constexpr size_t kDemangledMax = 80;

// out has room for kDemangledMax + 1 characters. The name is not changed.
void DemangleName(const char* name, char* out);

// Copies a name read from a file into a field of size characters: decoded
// when it starts with "@" and decode is set, else as it stands; cut to fit.
void CopyDemangled(const char* name, bool decode, char* field, size_t size);
