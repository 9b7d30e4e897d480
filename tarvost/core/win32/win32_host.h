// The Host of the Windows build: real files, the profile API, message boxes
// owned by the main window, status texts on its status bar, and the window
// sides of a listing pass and of the listing text copy.
#pragma once

#include <windows.h>

#include <functional>

#include "host.h"

// The window side of a listing pass (progress bar, cancel button).
class PassUi {
 public:
  virtual ~PassUi() = default;
  virtual void Begin() = 0;
  virtual void Progress(unsigned percent) = 0;
  virtual bool Poll() = 0;
  virtual void Status(const char* text) = 0;
  virtual void End() = 0;
  virtual void NewBar() = 0;
  virtual void EndBar() = 0;
};

// The window side of the listing text copy (progress bar, wait cursor).
class CopyUi {
 public:
  virtual ~CopyUi() = default;
  virtual void Begin() = 0;
  virtual void Progress(unsigned percent) = 0;
  virtual void End() = 0;
};

class Win32Host : public Host {
 public:
  std::unique_ptr<HostFile> OpenFile(const char* path, FileMode mode) override;
  bool DeleteFile(const char* path) override;
  bool ReplaceFile(const char* from, const char* to) override;
  bool GetCurrentDir(char* buffer, size_t size) override;
  bool GetSystemDir(char* buffer, size_t size) override;
  uint32_t DiskFreeBytes() override;
  int ProfileInt(const char* section, const char* key, int def, const char* file) override;
  void ProfileString(const char* section, const char* key, const char* def, char* out,
                     size_t size, const char* file) override;
  bool WriteProfileString(const char* section, const char* key, const char* value,
                          const char* file) override;
  int ShowMessage(const char* text, const char* caption, unsigned flags) override;
  void SetStatusText(const char* text) override;
  void Beep() override { ::MessageBeep(0xFFFFFFFF); }
  uint32_t PlatformVersion() override { return ::GetVersion(); }
  void PassBegin() override {
    if (passUi) passUi->Begin();
  }
  void PassProgress(unsigned percent) override {
    if (passUi) passUi->Progress(percent);
  }
  bool PassPoll() override { return passUi && passUi->Poll(); }
  void PassStatus(const char* text) override {
    if (passUi) {
      passUi->Status(text);
    } else {
      SetStatusText(text);
    }
  }
  void PassEnd() override {
    if (passUi) passUi->End();
  }
  void CopyBegin() override {
    if (copyUi) copyUi->Begin();
  }
  void CopyProgress(unsigned percent) override {
    if (copyUi) copyUi->Progress(percent);
  }
  void CopyEnd() override {
    if (copyUi) copyUi->End();
  }
  void PassNewBar() override {
    if (passUi) passUi->NewBar();
  }
  void PassEndBar() override {
    if (passUi) passUi->EndBar();
  }

  // The owner of message boxes (the main frame once it exists).
  HWND owner = nullptr;
  // Where status texts go (the status bar once it exists).
  std::function<void(const char*)> statusSink;
  // The pass's window side (the main window once it exists).
  PassUi* passUi = nullptr;
  // The copy's window side (the main window once it exists).
  CopyUi* copyUi = nullptr;
};

// A HostFile over a Win32 file handle; it owns the handle.
class Win32File : public HostFile {
 public:
  explicit Win32File(HANDLE h) : handle_(h) {}
  ~Win32File() override;
  bool Read(void* buffer, uint32_t len, uint32_t* got) override;
  bool Write(const void* buffer, uint32_t len) override;
  bool Seek(uint64_t position) override;
  uint64_t Position() override;
  uint64_t Size() override;
  bool Truncate() override;
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_;
};
