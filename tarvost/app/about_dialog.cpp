/*
 * Reads a module's version resource into one heap block and fills the about box from it. Read
 * loads the block and finds its first translation entry; GetString uses that entry to look up a
 * text inside the same block. SetupWindow makes a reader for the running program and writes what
 * it finds into the dialog's static controls, which keep their template text where a value is
 * missing.
 */
#include "about_dialog.h"

#include <cstdio>
#include <cstring>

#include "applicat.h"
#include "info_texts.h"
#include "tarvost_res.h"

ProjectRCVersion::ProjectRCVersion(HMODULE module) {
  char path[256] = "";
  if (!::GetModuleFileNameA(module, path, sizeof path)) return;
  path[sizeof path - 1] = '\0';
  Read(path);
}

ProjectRCVersion::ProjectRCVersion(const char* path) { Read(path); }

void ProjectRCVersion::Read(const char* path) {
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return;
  block_ = new uint8_t[size];
  void* value = nullptr;
  UINT length = 0;
  // The length test ensures one whole language and code page pair. On failure block_ goes back to
  // nullptr, which GetString takes as no information.
  if (!::GetFileVersionInfoA(path, handle, size, block_) ||
      !::VerQueryValueA(block_, "\\VarFileInfo\\Translation", &value, &length) || length < 4) {
    delete[] block_;
    block_ = nullptr;
    return;
  }
  // Language in the low half, code page in the high: exchanged, "%08lx"
  // prints the language first, as the string blocks are named.
  translation_ = static_cast<uint32_t*>(value);
  *translation_ = (*translation_ << 16) | (*translation_ >> 16);
}

ProjectRCVersion::~ProjectRCVersion() { delete[] block_; }

// text is set only on success and points into block_, so it must not be used after this object is
// gone.
bool ProjectRCVersion::GetString(const char* key, const char*& text) {
  if (!block_) return false;
  char subBlock[64];
  std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%08lx\\%s",
                static_cast<unsigned long>(*translation_), key);
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueA(block_, subBlock, &value, &length) || !value || length == 0) return false;
  text = static_cast<const char*>(value);
  return true;
}

bool ProjectRCVersion::GetProductName(const char*& text) { return GetString("ProductName", text); }
bool ProjectRCVersion::GetProductVersion(const char*& text) { return GetString("ProductVersion", text); }
bool ProjectRCVersion::GetCopyright(const char*& text) { return GetString("LegalCopyright", text); }
bool ProjectRCVersion::GetSpecialBuild(const char*& text) { return GetString("SpecialBuild", text); }

kesdrunAboutDlg::kesdrunAboutDlg(TWindow* parent) : TDialog(parent, IDD_ABOUT) {
  version_ = new TStatic(this, IDC_ABOUTVERSION, 255);
  rights_ = new TStatic(this, IDC_ABOUTRIGHTS, 255);
  maker_ = new TStatic(this, IDC_ABOUTMAKER, 255);
}

void kesdrunAboutDlg::SetupWindow() {
  TDialog::SetupWindow();
  ProjectRCVersion version(TApplication::hInstance);
  const char* name = nullptr;
  const char* number = nullptr;
  const char* text = nullptr;
  if (version.GetProductName(name) && version.GetProductVersion(number)) {
    char word[128] = "";
    ::GetWindowTextA(version_->Handle, word, sizeof word);
    char line[512];
    FormatAboutVersion(line, sizeof line, name, word, number);
    ::SetWindowTextA(version_->Handle, line);
  }
  if (version.GetCopyright(text)) ::SetWindowTextA(rights_->Handle, text);
  if (version.GetSpecialBuild(text)) ::SetWindowTextA(maker_->Handle, text);
}
