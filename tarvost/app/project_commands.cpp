// Save Disassembly to Text File and Open Project File: the dialogs and the
// window's side of saving and reopening a listing; the project files
// themselves are the portable core's (project_file.h).
#include <cstdio>
#include <cstring>
#include <memory>

#include "kesdrun_app.h"
#include "kesdrun_window.h"
#include "open_file.h"
#include "project_file.h"
#include "sdi_dec_frame.h"
#include "text_copy.h"

namespace {

// Filters of the project dialogs, in the dialogs' own form.
constexpr char kProjectFilter[] = "tvp Files(*.tvp)\0*.tvp\0";

}  // namespace

void kesdrunApp::CeSaveListing(TCommandEnabler& ce) { ce.Enable(listingLoaded && workFile); }

void kesdrunApp::CmSaveListing() {
  if (!listingLoaded || !workFile || !CheckProjectExtension(*this)) return;
  char project[MAX_PATH];
  if (projectFlag) {
    // A loaded project's listing text stays where it is, so its project
    // file is written again in its place.
    if (!ReplaceExtension(project, sizeof project, inputFileName, "tvp")) return;
  } else if (!AskProjectPath(project, sizeof project)) {
    return;
  }
  SaveListingProject(*this, project);
}

bool kesdrunApp::AskProjectPath(char* path, size_t size) {
  char suggested[MAX_PATH];
  if (!ReplaceExtension(suggested, sizeof suggested, inputFileName, "tvp")) return false;
  char folder[MAX_PATH];
  CopyText(folder, sizeof folder, inputFileName);
  folder[FileTitle(folder) - folder] = '\0';
  CopyText(path, size, FileTitle(suggested));

  OPENFILENAMEA dialog = {};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = client ? client->Handle : nullptr;
  dialog.lpstrFilter = kProjectFilter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = static_cast<DWORD>(size);
  dialog.lpstrInitialDir = folder[0] ? folder : nullptr;
  dialog.lpstrTitle = "Save Project and Listing Text";
  dialog.lpstrDefExt = "tvp";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  return ::GetSaveFileNameA(&dialog) != FALSE;
}

void kesdrunApp::CeOpenProject(TCommandEnabler& ce) { ce.Enable(true); }

void kesdrunApp::CmOpenProject() {
  if (!AskFileToOpen(kProjectFilter, 0, "Select Existing Project File")) return;

  // The files are found and checked before the listing on screen is given
  // up: a project that cannot be opened leaves it as it is.
  auto files = std::make_unique<ProjectFiles>();
  char project[MAX_PATH];
  CopyText(project, sizeof project, openFileData.FileName);
  const bool found = FindProjectFiles(*this, project, files.get());
  RememberFolderOf(project);
  if (!found) return;

  // The examined file's path takes the place of the project's in the
  // dialog's buffer, as after File > Open.
  CopyText(openFileData.FileName, sizeof openFileData.FileName, files->examinedPath);
  if (!BeginLoading(files->examinedPath)) return;
  if (!ReopenProject(*this, *files)) {
    ShowNoListing();
    return;
  }
  ShowNewListing();
}
