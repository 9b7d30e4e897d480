// The 16-bit listing pass's state that outlives one segment: the names of
// the ordinals of the one system module read last (imported functions are
// named after them), and which module that was. kesdrunState inherits it.
#pragma once

#include <cstdint>
#include <memory>

#include "file_tables.h"
#include "host.h"

// Ordinals 0 to 2,099 have a name slot of 44 characters and the end.
constexpr int kOrdinalNameSlots = 2100;
constexpr int kOrdinalNameField = 45;

struct Pass16State {
  // The name of each ordinal of the module read last ("" where it has none).
  char moduleOrdinalNames[kOrdinalNameSlots][kOrdinalNameField] = {};
  // Which module moduleOrdinalNames holds: the four system modules by name,
  // or a library named after imported module m (1-based: [m], 1 to 25).
  int32_t kernelNamesLoaded = 0;
  int32_t gdiNamesLoaded = 0;
  int32_t userNamesLoaded = 0;
  int32_t keyboardNamesLoaded = 0;
  int32_t moduleNamesLoaded[kMaxImportModules + 1] = {};
  // The modules whose names could not be read in this listing, by the same
  // rules: the four system modules in the order above, the libraries by
  // m. Each is asked for once a listing.
  bool systemNamesUnreadable[4] = {};
  bool moduleNamesUnreadable[kMaxImportModules + 1] = {};
  // The module file while its tables are read.
  std::unique_ptr<HostFile> moduleFile;

  // Forgets which module's names are held (the names stay until the next
  // module is read).
  void ClearModuleNameFlags() {
    kernelNamesLoaded = gdiNamesLoaded = userNamesLoaded = keyboardNamesLoaded = 0;
    for (int32_t& flag : moduleNamesLoaded) flag = 0;
  }
  // A new listing asks for every module again.
  void ForgetUnreadableNames() {
    for (bool& unreadable : systemNamesUnreadable) unreadable = false;
    for (bool& unreadable : moduleNamesUnreadable) unreadable = false;
  }
};
