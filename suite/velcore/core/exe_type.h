// Module kinds from a file's extension and its executable header.
#pragma once

#include <functional>

#include "byte_source.h"
#include "module_kinds.h"

namespace velcore {

// The header test: 5100 (NE, or any header word but the ones below), 5102
// (PE), 5104 (NE for OS/2), 5105 (LX), 20 (LE) or 5111 (no "MZ", too short).
int ClassifyExecutable(ByteSource& file);

// The kind of a module from its path's extension; exeType is asked only for
// the extensions whose kind depends on the header (it gives
// ClassifyExecutable of the file, or 5111 when the file cannot be opened).
int KindFromPath(const char* path, const std::function<int()>& exeType);

// The resolver's extensions in search order; the index is what the name
// resolver returns.
constexpr int kResolverExtensionCount = 8;
extern const char* const kResolverExtensions[kResolverExtensionCount];
// Index of ext (".dll", any case) in that list, or -1.
int ResolverExtensionIndex(const char* ext);

}  // namespace velcore
