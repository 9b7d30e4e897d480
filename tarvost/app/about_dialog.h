// The about box and the version information it shows.
#pragma once

#include <windows.h>

#include <cstdint>

#include "dialog.h"

// The version information of a module's file: the product's name, version,
// rights notice and special build, in the first language the file lists.
class ProjectRCVersion {
 public:
  explicit ProjectRCVersion(HMODULE module);
  // The same for a file (its path in the ANSI character set, as it is).
  explicit ProjectRCVersion(const char* path);
  ~ProjectRCVersion();
  ProjectRCVersion(const ProjectRCVersion&) = delete;
  ProjectRCVersion& operator=(const ProjectRCVersion&) = delete;

  // Each gives the text and true, or false when the file has none.
  bool GetProductName(const char*& text);
  bool GetProductVersion(const char*& text);
  bool GetCopyright(const char*& text);
  bool GetSpecialBuild(const char*& text);

 private:
  void Read(const char* path);
  bool GetString(const char* key, const char*& text);
  uint8_t* block_ = nullptr;        // the version information, or nullptr
  uint32_t* translation_ = nullptr;  // its first language and code page
};

// "About Tarvost": the version line from the program's own version
// information; a rights notice or special build there replaces the
// template's.
class kesdrunAboutDlg : public TDialog {
 public:
  explicit kesdrunAboutDlg(TWindow* parent);
  void SetupWindow() override;

 private:
  TStatic* version_;
  TStatic* rights_;
  TStatic* maker_;
};
