// The thin seam between tarvost's portable core and the system it runs on.
// The Windows build implements it with the real API; native tests implement
// it in memory or on POSIX. It carries only what the core needs: files, the
// settings file, message boxes, status texts, progress and allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// An open file. Positions are absolute byte offsets.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to len bytes at the current position; *got receives the count.
  // Returns false on an I/O error (a short read at the end is not an error).
  virtual bool Read(void* buffer, uint32_t len, uint32_t* got) = 0;
  // Writes all len bytes at the current position, or returns false.
  virtual bool Write(const void* buffer, uint32_t len) = 0;
  virtual bool Seek(uint64_t position) = 0;
  virtual uint64_t Position() = 0;
  virtual uint64_t Size() = 0;
  // Ends the file at the current position.
  virtual bool Truncate() = 0;
};

enum class FileMode {
  ReadOnly,       // existing file, shared for reading
  ReadWrite,      // existing file
  CreateAlways,   // new or truncated normal file, read and write
  CreateWorkFile, // new or truncated hidden temporary file, no sharing
  CreateOutput    // new or truncated normal file, written only, no sharing
};

// Message-box flags and answers; the values are those of the platform.
enum : unsigned {
  kMbOk = 0x00,
  kMbOkCancel = 0x01,
  kMbYesNo = 0x04,
  kMbIconStop = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconExclamation = 0x30,
  kMbIconInformation = 0x40,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

class Host {
 public:
  virtual ~Host() = default;

  // Files.
  virtual std::unique_ptr<HostFile> OpenFile(const char* path, FileMode mode) = 0;
  // Resets the file's attributes to normal, then deletes it.
  virtual bool DeleteFile(const char* path) = 0;
  // Moves the file at from to the name to, replacing a file there.
  virtual bool ReplaceFile(const char* from, const char* to) = 0;
  // Writes the current directory into buffer (zero-terminated); false when it
  // does not fit or cannot be read.
  virtual bool GetCurrentDir(char* buffer, size_t size) = 0;
  // Writes the system folder (where the system's own modules are) into
  // buffer; false when there is none or it does not fit.
  virtual bool GetSystemDir(char* buffer, size_t size) {
    (void)buffer;
    (void)size;
    return false;
  }
  // The current directory without a trailing separator; empty when it
  // cannot be read.
  void CurrentDirNoSeparator(char* out, size_t size);
  // Free bytes on the current drive, as a 32-bit product.
  virtual uint32_t DiskFreeBytes() = 0;

  // The settings file (a profile file named without a folder).
  virtual int ProfileInt(const char* section, const char* key, int def, const char* file) = 0;
  virtual void ProfileString(const char* section, const char* key, const char* def,
                             char* out, size_t size, const char* file) = 0;
  virtual bool WriteProfileString(const char* section, const char* key, const char* value,
                                  const char* file) = 0;

  // The user.
  virtual int ShowMessage(const char* text, const char* caption, unsigned flags) = 0;
  virtual void SetStatusText(const char* text) = 0;
  virtual void Beep() {}

  // Long work: a listing pass shows a progress bar and a cancel button and
  // polls for the user's cancel. PassPoll returns true when the user asked
  // to cancel and confirmed it; the progress bar and the button are then
  // gone already and the status text says so. PassPoll may be called before
  // every step: it looks at the user's input only now and then. PassStatus
  // shows a progress text at once. PassEnd takes the bar and the button
  // away and gives the frame its style back; it may follow a cancel.
  virtual void PassBegin() {}
  virtual void PassProgress(unsigned percent) { (void)percent; }
  virtual bool PassPoll() { return false; }
  virtual void PassStatus(const char* text) { SetStatusText(text); }
  virtual void PassEnd() {}
  // The 16-bit pass shows a progress bar of its own for each segment and
  // pass: PassNewBar replaces the bar by a fresh one at its start,
  // PassEndBar takes it away.
  virtual void PassNewBar() {}
  virtual void PassEndBar() {}

  // Saving the listing text: a progress bar over the listing and the wait
  // cursor while the copy runs.
  virtual void CopyBegin() {}
  virtual void CopyProgress(unsigned percent) { (void)percent; }
  virtual void CopyEnd() {}

  // The platform's version word (GetVersion()).
  virtual uint32_t PlatformVersion() = 0;

  // Large per-file buffers go through here so a test can make memory short.
  // The memory comes zeroed; a large block comes fresh from the system, and
  // its pages are taken only where it is written.
  virtual void* Allocate(size_t size);
  virtual void Free(void* block);
};

