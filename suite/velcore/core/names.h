// Path pieces and name comparisons as the suite's programs see them: DOS
// paths with "\" (or "/") separators and an optional drive letter.
#pragma once

#include <string>

namespace velcore {

struct PathParts {
  std::string drive;  // "C:" or empty
  std::string dir;    // folder with its trailing separator, or empty
  std::string name;   // file name without extension
  std::string ext;    // extension with its ".", or empty
};

PathParts SplitPath(const char* path);
// The file name without folder and extension ("C:\A\KERNEL32.DLL" -> "KERNEL32").
std::string BaseName(const char* path);

// ASCII case-insensitive equality.
bool EqualNoCase(const char* a, const char* b);
std::string UpperCase(std::string text);

// True when a loaded module's name as the system reports it ("kernel32.dll")
// names the module asked for, with or without its extension ("KERNEL32").
bool ModuleNameMatches(const char* loadedName, const char* wanted);

// The registry key of a program's section: 6 ramsbar, 8 velbar, anything
// else quenbar.
std::string RegistryKeyPath(int productId, const char* section);
// The program's key itself, without section.
std::string ProductKeyPath(int productId);

}  // namespace velcore
