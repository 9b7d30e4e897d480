/*
 * Backs the Host interface with maps and vectors, so code under test can do file, settings and
 * message work without touching the machine. Opening a file yields a handle with its own position
 * over byte data that the handle shares with the file map. Handles also draw on one write budget
 * kept in the host, so the host must outlive them. Calls are recorded in public fields that a test
 * can read afterwards.
 */
#include "memory_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only separators are unified: "a/b" and "a\b" are one file, but letter case still tells names
// apart.
std::string Key(const std::string& path) {
  std::string k = path;
  std::replace(k.begin(), k.end(), '/', '\\');
  return k;
}

class MemoryFile : public HostFile {
 public:
  MemoryFile(std::shared_ptr<MemoryFileData> data, MemoryHost* host, bool writable)
      : data_(std::move(data)), host_(host), writable_(writable) {}

  // Reading at or past the end succeeds with *got set to 0. With 10 stored bytes, a zeroTail of
  // 100 and position 8, a 16-byte read copies 2 bytes, clears 14 and moves to 24.
  bool Read(void* buffer, uint32_t len, uint32_t* got) override {
    const uint64_t held = data_->bytes.size();
    const uint64_t n = pos_ >= Size() ? 0 : std::min<uint64_t>(len, Size() - pos_);
    const uint64_t copied = pos_ >= held ? 0 : std::min(n, held - pos_);
    if (copied) std::memcpy(buffer, data_->bytes.data() + pos_, copied);
    std::memset(static_cast<uint8_t*>(buffer) + copied, 0, n - copied);
    pos_ += n;
    *got = static_cast<uint32_t>(n);
    return true;
  }
  bool Write(const void* buffer, uint32_t len) override {
    if (!writable_) return false;
    if (host_->writeBudget >= 0) {
      if (static_cast<long long>(len) > host_->writeBudget) {
        // A write that does not fit stores nothing and uses up the rest. With a budget of 10,
        // writing 6 leaves 4, writing 5 fails, and then even 1 byte fails, in every file of this
        // host.
        host_->writeBudget = 0;
        return false;
      }
      host_->writeBudget -= len;
    }
    // After a seek beyond the stored bytes, resize fills the gap with zeros.
    if (data_->bytes.size() < pos_ + len) data_->bytes.resize(pos_ + len);
    std::memcpy(data_->bytes.data() + pos_, buffer, len);
    pos_ += len;
    return true;
  }
  bool Seek(uint64_t position) override {
    pos_ = position;
    return true;
  }
  uint64_t Position() override { return pos_; }
  uint64_t Size() override { return data_->bytes.size() + data_->zeroTail; }
  bool Truncate() override {
    if (!writable_) return false;
    // The minimum keeps a position past the stored bytes from growing the vector.
    data_->bytes.resize(std::min<size_t>(pos_, data_->bytes.size()));
    return true;
  }

 private:
  // Shared ownership keeps an open handle usable after its path is deleted or created anew.
  std::shared_ptr<MemoryFileData> data_;
  MemoryHost* host_;
  bool writable_;
  uint64_t pos_ = 0;
};

}  // namespace

void MemoryHost::AddFile(const std::string& path, std::vector<uint8_t> bytes) {
  auto data = std::make_shared<MemoryFileData>();
  data->bytes = std::move(bytes);
  files[Key(path)] = data;
}

std::shared_ptr<MemoryFileData> MemoryHost::File(const std::string& path) const {
  auto it = files.find(Key(path));
  return it == files.end() ? nullptr : it->second;
}

std::unique_ptr<HostFile> MemoryHost::OpenFile(const char* path, FileMode mode) {
  // Recorded as the caller spelled it, before any check, so refused and missing paths appear too.
  openedPaths.push_back(path);
  std::string key = Key(path);
  auto it = files.find(key);
  if (mode == FileMode::CreateAlways || mode == FileMode::CreateWorkFile || mode == FileMode::CreateOutput) {
    // The lookup uses the converted key, so entries in refuseCreate must be spelled with
    // backslashes.
    if (refuseCreate.count(key)) return nullptr;
    auto data = std::make_shared<MemoryFileData>();
    data->createdAs = mode;
    // Creating over an existing path installs a new data object instead of clearing the old one;
    // handles already open keep the old contents.
    files[key] = data;
    return std::make_unique<MemoryFile>(data, this, true);
  }
  if (it == files.end()) return nullptr;
  return std::make_unique<MemoryFile>(it->second, this, mode == FileMode::ReadWrite);
}

bool MemoryHost::DeleteFile(const char* path) { return files.erase(Key(path)) > 0; }

bool MemoryHost::ReplaceFile(const char* from, const char* to) {
  auto it = files.find(Key(from));
  if (it == files.end() || refuseCreate.count(Key(to))) return false;
  // The data object itself moves, keeping its createdAs, and any earlier target entry is replaced.
  // This must precede the erase, which invalidates the iterator.
  files[Key(to)] = it->second;
  files.erase(Key(from));
  return true;
}

bool MemoryHost::GetCurrentDir(char* buffer, size_t size) {
  // The extra 1 is for the terminating zero: "C:\work" has 7 characters and needs a size of 8. On
  // failure the buffer is left untouched.
  if (currentDir.size() + 1 > size) return false;
  std::memcpy(buffer, currentDir.c_str(), currentDir.size() + 1);
  return true;
}

bool MemoryHost::GetSystemDir(char* buffer, size_t size) {
  if (systemDir.empty() || systemDir.size() + 1 > size) return false;
  std::memcpy(buffer, systemDir.c_str(), systemDir.size() + 1);
  return true;
}

std::string MemoryHost::ProfileValue(const char* section, const char* key,
                                     const char* file) const {
  // File, section and key must match exactly, as no separator or case conversion is applied here.
  // A missing entry and an empty one both give an empty string.
  auto it = profile.find(std::string(file) + "|" + section + "|" + key);
  return it == profile.end() ? std::string() : it->second;
}

int MemoryHost::ProfileInt(const char* section, const char* key, int def, const char* file) {
  auto it = profile.find(std::string(file) + "|" + section + "|" + key);
  // The default covers only a missing entry; an entry without a leading number gives 0 through
  // atoi.
  return it == profile.end() ? def : std::atoi(it->second.c_str());
}

void MemoryHost::ProfileString(const char* section, const char* key, const char* def, char* out,
                               size_t size, const char* file) {
  if (size == 0) return;
  auto it = profile.find(std::string(file) + "|" + section + "|" + key);
  // snprintf cuts a long value to size - 1 characters and still terminates it.
  std::snprintf(out, size, "%s", it == profile.end() ? def : it->second.c_str());
}

bool MemoryHost::WriteProfileString(const char* section, const char* key, const char* value,
                                    const char* file) {
  profile[std::string(file) + "|" + section + "|" + key] = value;
  return true;
}

int MemoryHost::ShowMessage(const char* text, const char* caption, unsigned flags) {
  messages.push_back({text, caption, flags});
  // A Yes/No box has no OK button, so the default answer becomes Yes. Any other configured answer
  // is returned unchanged.
  if (answer == kIdOk && (flags & 0x0F) == kMbYesNo) return kIdYes;
  return answer;
}

void* MemoryHost::Allocate(size_t size) {
  // A request has to pass both tests: the hook's consent does not lift the limit. The limit
  // applies to each request by itself, not to a running total.
  if (allowAllocation && !allowAllocation(size)) return nullptr;
  if (allocationLimit && size > allocationLimit) return nullptr;
  return Host::Allocate(size);
}
