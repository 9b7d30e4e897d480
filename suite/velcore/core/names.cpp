/*
 * Splits path texts, compares module names without regard to case and builds registry key texts.
 * BaseName takes its answer from SplitPath, and ModuleNameMatches compares through EqualNoCase.
 * Results depend on the arguments, with nothing kept between calls.
 */
#include "names.h"

#include <cctype>
#include <cstring>

namespace velcore {

// Drive, folder and extension are cut off in that order, so a dot in a folder name is gone before
// the extension is sought; a null path gives four empty parts.
PathParts SplitPath(const char* path) {
  PathParts parts;
  std::string rest = path ? path : "";
  if (rest.size() >= 2 && rest[1] == ':') {
    parts.drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  size_t slash = rest.find_last_of("\\/");
  if (slash != std::string::npos) {
    parts.dir = rest.substr(0, slash + 1);
    rest.erase(0, slash + 1);
  }
  size_t dot = rest.find_last_of('.');
  if (dot != std::string::npos) {
    parts.ext = rest.substr(dot);
    rest.erase(dot);
  }
  parts.name = rest;
  return parts;
}

std::string BaseName(const char* path) { return SplitPath(path).name; }

bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = std::tolower(static_cast<unsigned char>(*a));
    int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool ModuleNameMatches(const char* loadedName, const char* wanted) {
  if (EqualNoCase(loadedName, wanted)) return true;
  const char* dot = std::strrchr(loadedName, '.');
  if (!dot) return false;
  // For "kernel32.dll" the stem is "kernel32", which equals a wanted "KERNEL32" but not
  // "KERNEL32.DRV".
  std::string stem(loadedName, static_cast<size_t>(dot - loadedName));
  return EqualNoCase(stem.c_str(), wanted);
}

std::string ProductKeyPath(int productId) {
  std::string key = "Software\\Tobrin Software Ltd";
  if (productId == 6)
    key += "\\Ramsolt\\4.70";
  else if (productId == 8)
    key += "\\Velmora\\4.70";
  else
    key += "\\Quenlit\\4.70";
  return key;
}

std::string RegistryKeyPath(int productId, const char* section) {
  return ProductKeyPath(productId) + "\\" + section;
}

}  // namespace velcore
