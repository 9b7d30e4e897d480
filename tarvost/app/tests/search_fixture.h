// The searches in a running tarvost: the viewer tests' fixture with a real
// module of the Wine package opened, its outside references (the listing
// tarvost-bench writes of it, objdump's import and export names), and
// helpers that work the find dialog and the reference lists as a user
// does.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "kesdrun_app.h"
#include "open_file.h"
#include "reference_lists.h"
#include "tarvost_res.h"
#include "viewer_fixture.h"

// Lines of a text file (CR LF or LF separated).
inline std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = ReadWholeFile(path), line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Sorted as a sorted list box orders (case folded), ties by text.
inline std::vector<std::string> ListOrder(std::vector<std::string> v) {
  std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
    return Lower(a) != Lower(b) ? Lower(a) < Lower(b) : a < b;
  });
  return v;
}

// Answers the boxes a search may show (so a test that expects none fails
// instead of waiting) and keeps their captions. It watches the test's own
// thread, on which the boxes run, through a hook: no other thread has to
// wait for this one.
class SearchBoxCatcher {
 public:
  SearchBoxCatcher() {
    current_ = this;
    hook_ = ::SetWindowsHookExA(WH_CBT, Hook, nullptr, ::GetCurrentThreadId());
  }
  ~SearchBoxCatcher() {
    ::UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  std::vector<std::string> boxes;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && current_) {
      HWND window = reinterpret_cast<HWND>(wParam);
      char cls[16] = "", caption[64] = "";
      ::GetClassNameA(window, cls, sizeof cls);
      ::GetWindowTextA(window, caption, sizeof caption);
      if (std::strcmp(cls, "#32770") == 0 && IsSearchBox(caption)) {
        current_->boxes.push_back(caption);
        ::PostMessageA(window, WM_COMMAND, IDOK, 0);
      }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static bool IsSearchBox(const std::string& caption) {
    for (const char* c : {"Find Next Message", "Import Search Message", "Export Search Message",
                          "Data Search Message", "Menu Search Message", "Error"}) {
      if (caption == c) return true;
    }
    return false;
  }
  HHOOK hook_ = nullptr;
  static inline SearchBoxCatcher* current_ = nullptr;
};

class SearchTest : public ViewerTest {
 protected:
  static std::string RefFile(const char* name) { return std::string(TV_SEARCH_REF_DIR) + "\\" + name; }

  // Opens the real module through File > Open.
  void OpenModule() {
    WriteFile("module.dll", ReadBytes(TV_SEARCH_MODULE));
    OpenWith("module.dll", [](kesdrunApp& a) { return AnalyseExaminedFile(a); });
    benchListing = FileLines(RefFile("module.lst"));
    ASSERT_TRUE(app->listingLoaded);
    ASSERT_FALSE(benchListing.empty());
  }
  static std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::string bytes = ReadWholeFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  // Numbers of the lines of tarvost-bench's listing that hold `text`.
  std::vector<uint32_t> BenchLines(const std::string& text) const {
    std::vector<uint32_t> found;
    for (size_t i = 0; i < benchListing.size(); ++i) {
      if (benchListing[i].find(text) != std::string::npos) found.push_back(static_cast<uint32_t>(i));
    }
    return found;
  }
  // The line the last search found.
  int64_t HitLine() const { return int64_t(app->lastSearchHit) - 1; }

  // --- The find dialog
  static constexpr int kFindText = 0x480, kFindUp = 0x420, kFindDown = 0x421, kMatchCase = 0x411;
  HWND FindDialog() const { return app->findDialogWindow; }
  std::string FindCaption() const {
    char text[128] = "";
    ::GetWindowTextA(FindDialog(), text, sizeof text);
    return text;
  }
  // Types the text and presses Find Next.
  void FindNextInDialog(const std::string& text) {
    ::SetDlgItemTextA(FindDialog(), kFindText, text.c_str());
    Press(FindDialog(), IDOK);
  }
  static void Press(HWND dialog, int id) {
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
  }
  static void Check(HWND dialog, int id) {
    ::SendMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
  }

  // --- The reference lists
  HWND List(ReferenceKind kind) { return *app->ListOf(kind).window; }
  HWND ListBox(ReferenceKind kind) {
    return ::GetDlgItem(List(kind), ListInfoOf(kind).listBoxId);
  }
  std::vector<std::string> Rows(ReferenceKind kind) {
    std::vector<std::string> rows;
    HWND box = ListBox(kind);
    const int count = static_cast<int>(::SendMessageA(box, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[512] = "";
      ::SendMessageA(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
    }
    return rows;
  }
  // Selects the row and double-clicks it; the search waits for the idle pass.
  void DoubleClick(ReferenceKind kind, const std::string& row) {
    HWND box = ListBox(kind);
    const LRESULT at = ::SendMessageA(box, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(row.c_str()));
    ASSERT_NE(at, LB_ERR) << row;
    ::SendMessageA(box, LB_SETCURSEL, at, 0);
    ::SendMessageA(List(kind), WM_COMMAND,
                   MAKEWPARAM(ListInfoOf(kind).listBoxId, LBN_DBLCLK),
                   reinterpret_cast<LPARAM>(box));
  }
  bool ButtonEnabled(int id) const {
    return ::SendMessageA(ToolBar(), TB_ISBUTTONENABLED, id, 0) != 0;
  }

  std::vector<std::string> benchListing;
};
