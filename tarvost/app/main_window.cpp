// The main frame: its building, the tool bar, the status bar and the
// command table of the application object.
#include <cstdio>
#include <cstring>

#include "gadgetwi.h"
#include "kesdrun_app.h"
#include "kesdrun_window.h"
#include "open_file.h"
#include "pass_window.h"
#include "printer.h"
#include "progress_bar.h"
#include "sdi_dec_frame.h"
#include "statusba.h"
#include "tarvost_res.h"

// Commands of later work have neither handler nor enabler here yet: a
// command nobody handles is greyed in the menu and on the tool bar.
DEFINE_RESPONSE_TABLE1(kesdrunApp, TApplication)
  EV_COMMAND(CM_FILEOPEN, CmFileOpen),
  EV_COMMAND_ENABLE(CM_FILEOPEN, CeFileOpen),
  EV_COMMAND(CM_SAVELISTING, CmSaveListing),
  EV_COMMAND_ENABLE(CM_SAVELISTING, CeSaveListing),
  EV_COMMAND(CM_OPENPROJECT, CmOpenProject),
  EV_COMMAND_ENABLE(CM_OPENPROJECT, CeOpenProject),
  EV_COMMAND(CM_FINDTEXT, CmFindText),
  EV_COMMAND_ENABLE(CM_FINDTEXT, CeFindText),
  EV_COMMAND(CM_FINDNEXT, CmFindNext),
  EV_COMMAND_ENABLE(CM_FINDNEXT, CeFindNext),
  EV_COMMAND(CM_FINDNEXTBUTTON, CmFindNextButton),
  EV_COMMAND_ENABLE(CM_FINDNEXTBUTTON, CeFindNextButton),

  EV_COMMAND(CM_GOTOCODESTART, CmGotoCodeStart),
  EV_COMMAND_ENABLE(CM_GOTOCODESTART, CeGotoCodeStart),
  EV_COMMAND(CM_GOTOENTRYPOINT, CmGotoEntryPoint),
  EV_COMMAND_ENABLE(CM_GOTOENTRYPOINT, CeGotoEntryPoint),
  EV_COMMAND(CM_GOTOPAGE, CmGotoPage),
  EV_COMMAND_ENABLE(CM_GOTOPAGE, CeGotoPage),
  EV_COMMAND(CM_GOTOCODELOCATION, CmGotoCodeLocation),
  EV_COMMAND_ENABLE(CM_GOTOCODELOCATION, CeGotoCodeLocation),
  EV_COMMAND(CM_EXECUTEJUMP, CmExecuteJump),
  EV_COMMAND_ENABLE(CM_EXECUTEJUMP, CeExecuteJump),
  EV_COMMAND(CM_RETURNFROMJUMP, CmReturnFromJump),
  EV_COMMAND_ENABLE(CM_RETURNFROMJUMP, CeReturnFromJump),
  EV_COMMAND(CM_EXECUTECALL, CmExecuteCall),
  EV_COMMAND_ENABLE(CM_EXECUTECALL, CeExecuteCall),
  EV_COMMAND(CM_RETURNFROMCALL, CmReturnFromCall),
  EV_COMMAND_ENABLE(CM_RETURNFROMCALL, CeReturnFromCall),

  EV_COMMAND(CM_IMPORTS, CmImports),
  EV_COMMAND_ENABLE(CM_IMPORTS, CeImports),
  EV_COMMAND(CM_EXPORTS, CmExports),
  EV_COMMAND_ENABLE(CM_EXPORTS, CeExports),

  EV_COMMAND(CM_HEXDATAOBJECT, CmHexDataObject),
  EV_COMMAND_ENABLE(CM_HEXDATAOBJECT, CeHexDataObject),
  EV_COMMAND(CM_HEXCODEDATA, CmHexCodeData),
  EV_COMMAND_ENABLE(CM_HEXCODEDATA, CeHexCodeData),

  EV_COMMAND(CM_MENUREFS, CmMenuReferences),
  EV_COMMAND_ENABLE(CM_MENUREFS, CeMenuReferences),
  EV_COMMAND(CM_DIALOGREFS, CmDialogReferences),
  EV_COMMAND_ENABLE(CM_DIALOGREFS, CeDialogReferences),
  EV_COMMAND(CM_STRINGDATAREFS, CmStringDataReferences),
  EV_COMMAND_ENABLE(CM_STRINGDATAREFS, CeStringDataReferences),

  EV_COMMAND(CM_FILEPRINTPREVIEW, CmFilePrintPreview),
  EV_COMMAND_ENABLE(CM_FILEPRINTPREVIEW, CeFilePrint),
  EV_COMMAND(CM_FILEPRINT, CmFilePrint),
  EV_COMMAND_ENABLE(CM_FILEPRINT, CeFilePrint),
  EV_COMMAND(CM_FILEPRINTSETUP, CmFilePrintSetup),
  EV_COMMAND_ENABLE(CM_FILEPRINTSETUP, CeFilePrint),
  EV_COMMAND(CM_SELECTFONT, CmSelectFont),
  EV_COMMAND_ENABLE(CM_SELECTFONT, CeSelectFont),
  EV_COMMAND(CM_SAVEDEFAULTFONT, CmSaveDefaultFont),
  EV_COMMAND(CM_MEMORYSTATISTICS, CmMemoryStatistics),
  EV_COMMAND(CM_HELPCONTENTS, CmHelpContents),
  EV_COMMAND(CM_CONTEXTHELP, CmContextHelp),
  EV_COMMAND(CM_HELPABOUT, CmHelpAbout),
  EV_COMMAND(CM_HELPUSING, CmHelpUsing),
  EV_WM_WININICHANGE,
  EV_REGISTERED("commdlg_FindReplace", EvFindMsg),
END_RESPONSE_TABLE;

namespace {
constexpr const char* kCaption = "Ondavi Tarvost Windows Program Disassembler";
constexpr const char* kVersionText = "6.4";
}  // namespace

void kesdrunApp::InitMainWindow() {
  // A start hidden (0) or minimised without activation (7) is kept. Other show modes become a
  // normal window, so a request to start maximised (3) ends up as 1.
  if (nCmdShow != 0 && nCmdShow != SW_SHOWMINNOACTIVE) nCmdShow = SW_SHOWNORMAL;

  auto* sdi = new SDIDecFrame(nullptr, GetName().c_str(), nullptr, true, nullptr);
  // The frame is a top-level window, so WS_CHILD has to be cleared after the frame style is added.
  // These attributes are read by Create and must be complete before it runs.
  sdi->Attr.Style |= PassWindow::kFrameStyle;
  sdi->Attr.Style &= ~WS_CHILD;
  sdi->Attr.X = 100;
  sdi->Attr.Y = 100;
  sdi->Attr.W = 600;
  sdi->Attr.H = 400;
  sdi->Attr.AccelTable = IDA_TARVOST;
  sdi->AssignMenu(IDM_TARVOST);
  frame = sdi;
  // The tool bar, and the status bar after it, are inserted while the frame has no window yet, so
  // that the frame's Create makes their windows along with its own.
  SetupSpeedBar(sdi);

  statusBar = new TStatusBar(sdi, TStatusBar::Recessed, 0);
  sdi->Insert(*statusBar, TDecoratedFrame::Bottom);

  // The application holds the frame before Create is tried: if the throw below leaves this method,
  // the destructor still finds the frame through GetMainWindow and deletes it.
  SetMainWindow(sdi);
  // The windows exist from here on, so the frame can take its icon, text
  // and caption at once.
  if (!sdi->Create()) throw xmsg("Cannot create the main window");
  sdi->SetIcon(IDI_TARVOST);
  statusBar->SetText(kIdleStatusText);

  codeBuffer = nullptr;
  // The handle is valid only after Create. The message boxes and the host's owner window depend on
  // it.
  frameWindowHandle = sdi->Handle;
  win32Host.owner = sdi->Handle;
  // The sink repaints the status bar at once, because a long analysis does not return to the
  // message loop that would otherwise paint the new text. It captures this object, and the
  // destructor empties it after the windows are gone.
  win32Host.statusSink = [this](const char* text) {
    statusBar->SetText(text);
    statusBar->UpdateWindow();
  };
  // Both progress windows are made once and kept. The application owns them and deletes them in
  // its destructor; the host only borrows the pointers.
  if (!passWindow) passWindow = new PassWindow(*this);
  win32Host.passUi = passWindow;
  if (!copyWindow) copyWindow = new CopyProgressWindow(*this);
  win32Host.copyUi = copyWindow;

  char caption[128];
  // The version goes in brackets after the name. The result is 49 characters long, well within the
  // buffer.
  std::snprintf(caption, sizeof caption, "%s (%s)", kCaption, kVersionText);
  sdi->SetCaption(caption);
  sdi->UpdateWindow();

  // The cast is unchecked, so the frame's client window has to be a kesdrunWindow. The frame
  // counts as ready only once this pointer is set.
  client = static_cast<kesdrunWindow*>(sdi->GetClientWindow());
  frameReady = 1;
}

void kesdrunApp::SetupSpeedBar(SDIDecFrame* parent) {
  speedBar = new TControlBar(parent, TGadgetWindow::Horizontal, new TGadgetWindowFont(10));
  // 0 stands for a separator.
  static const int kLayout[] = {
      CM_FILEOPEN, CM_SAVELISTING, 0,
      CM_FINDTEXT, CM_FINDNEXTBUTTON, 0,
      CM_GOTOCODESTART, CM_GOTOENTRYPOINT, CM_GOTOPAGE, CM_GOTOCODELOCATION, 0,
      CM_EXECUTEJUMP, CM_RETURNFROMJUMP, 0,
      CM_EXECUTECALL, CM_RETURNFROMCALL, 0,
      CM_IMPORTS, CM_EXPORTS, 0,
      CM_HEXDATAOBJECT, CM_HEXCODEDATA, 0,
      CM_MENUREFS, CM_DIALOGREFS, CM_STRINGDATAREFS, 0,
      CM_FILEPRINT, CM_FILEPRINTPREVIEW, 0,
      CM_CONTEXTHELP,
  };
  // The gadgets are laid out in table order, left to right. The bar owns what is inserted and
  // deletes it with itself.
  for (int id : kLayout) {
    if (id == 0) {
      speedBar->Insert(*new TSeparatorGadget(6));
    } else {
      // One id serves as both the button's bitmap resource and its command, so a new entry needs a
      // bitmap of the same number. Buttons start disabled, and the command enablers switch them
      // on.
      speedBar->Insert(*new TButtonGadget(id, id, TButtonGadget::Command, false,
                                          TButtonGadget::Up, false));
    }
  }
  // Hints appear as soon as the pointer enters a button, without a press.
  speedBar->SetHintMode(TGadgetWindow::EnterHints);
  parent->Insert(*speedBar, TDecoratedFrame::Top);
}

bool kesdrunApp::CallHelp(UINT command, ULONG_PTR data) {
  HWND owner = frame ? frame->Handle : nullptr;
  // The engine is tested first because calling an empty std::function throws. An empty one counts
  // as a failed call.
  const bool ok = helpEngine && helpEngine(owner, helpFilePath, command, data);
  // The flag is only ever raised here: a later failure does not clear it, since a help window
  // opened earlier may still need closing at exit.
  if (ok) helpUsed = true;
  return ok;
}

bool kesdrunApp::CanClose() {
  // The base class is asked first, so that a refused close leaves the help window open.
  if (!TApplication::CanClose()) return false;
  if (helpUsed && helpEngine) {
    // HELP_QUIT tells WinHelp that this program no longer needs it. It is sent only if help was
    // used, and its result does not affect the closing.
    helpEngine(frame ? frame->Handle : nullptr, helpFilePath, HELP_QUIT, 0);
  }
  return true;
}

void kesdrunApp::EvWinIniChange(const char* section) {
  // Only a change in the "windows" section, where the default printer is named, matters here.
  // Without a printer object there is nothing to replace, as the print enabler creates one on
  // demand.
  if (!section || std::strcmp(section, "windows") != 0 || !printer) return;
  // A print job or the preview works with the printer object until it ends.
  if (printingCount > 0) {
    // Deleting the printer now would pull it from under the running job. The flag leaves the
    // replacement to EndPrintingRun.
    printerChangePending = true;
    return;
  }
  // A printer in use has a name, so a missing default printer never matches.
  TPrintDialog::TData now;
  TPrinter::ReadDefaultDevice(now);
  const TPrintDialog::TData& setup = printer->GetSetup();
  // All three names must agree and the old setup must be free of errors. The same device and
  // driver moved from LPT1: to FILE: differs in OutputName and so gets a new printer object.
  bool keep = setup.Error == 0 && now.DeviceName == setup.DeviceName &&
              now.DriverName == setup.DriverName && now.OutputName == setup.OutputName;
  if (!keep) {
    delete printer;
    printer = new TPrinter;
  }
}

void kesdrunApp::CloseModelessWindows() {
  // The entries hold addresses of the pointers and flags, not their values, so clearing through
  // them resets members such as hexDialog. The entries stay registered, and a second call finds
  // null pointers and deletes nothing.
  for (ModelessWindow& m : modelessWindows) {
    if (m.window && *m.window) {
      delete *m.window;
      *m.window = nullptr;
    }
    // The flag is cleared even when there is no object to delete.
    if (m.openFlag) *m.openFlag = 0;
  }
}
