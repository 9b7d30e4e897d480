#include "posix_host.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Blocks from this size on are mapped: their pages are zero as they come
// and taken only where written. The heap would keep a freed large block
// and clear all of it for the next one (after the capacity probe has
// freed its test block, the heap keeps blocks up to that size).
// Under the address sanitizer every block comes from the heap, where its
// bounds are watched.
#if defined(__SANITIZE_ADDRESS__)
#define TV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(TV_ADDRESS_SANITIZER)
constexpr size_t kMappedBlockMinimum = SIZE_MAX;
#else
constexpr size_t kMappedBlockMinimum = 64 * 1024;
#endif

// Before every block: the bytes mapped for it with the header, or 0 for a
// block from the heap. Sixteen bytes keep the block aligned.
struct alignas(16) BlockHeader {
  size_t mappedBytes;
};

class PosixFile : public HostFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  bool Read(void* buffer, uint32_t len, uint32_t* got) override {
    uint32_t total = 0;
    while (total < len) {
      ssize_t n = ::read(fd_, static_cast<char*>(buffer) + total, len - total);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *got = total;
        return false;
      }
      if (n == 0) break;
      total += static_cast<uint32_t>(n);
    }
    *got = total;
    return true;
  }

  bool Write(const void* buffer, uint32_t len) override {
    uint32_t total = 0;
    while (total < len) {
      ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + total, len - total);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      total += static_cast<uint32_t>(n);
    }
    return true;
  }

  bool Seek(uint64_t position) override {
    return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
  }
  uint64_t Position() override {
    off_t p = ::lseek(fd_, 0, SEEK_CUR);
    return p < 0 ? 0 : static_cast<uint64_t>(p);
  }
  uint64_t Size() override {
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  bool Truncate() override {
    off_t p = ::lseek(fd_, 0, SEEK_CUR);
    return p >= 0 && ::ftruncate(fd_, p) == 0;
  }

 private:
  int fd_;
};

}  // namespace

std::string PosixPath(const char* path) {
  std::string p(path);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

std::unique_ptr<HostFile> PosixHost::OpenFile(const char* path, FileMode mode) {
  int flags = O_RDONLY;
  switch (mode) {
    case FileMode::ReadOnly: flags = O_RDONLY; break;
    case FileMode::ReadWrite: flags = O_RDWR; break;
    case FileMode::CreateAlways:
    case FileMode::CreateWorkFile: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case FileMode::CreateOutput: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
  }
  int fd = ::open(PosixPath(path).c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFile>(fd);
}

bool PosixHost::DeleteFile(const char* path) { return ::unlink(PosixPath(path).c_str()) == 0; }

bool PosixHost::ReplaceFile(const char* from, const char* to) {
  return std::rename(PosixPath(from).c_str(), PosixPath(to).c_str()) == 0;
}

bool PosixHost::GetCurrentDir(char* buffer, size_t size) {
  return ::getcwd(buffer, size) != nullptr;
}

uint32_t PosixHost::DiskFreeBytes() {
  struct statvfs st;
  if (::statvfs(".", &st) != 0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(st.f_bavail) * st.f_frsize);
}

int PosixHost::ProfileInt(const char* section, const char* key, int def, const char*) {
  auto it = profile_.find(std::string(section) + "\n" + key);
  return it == profile_.end() ? def : std::atoi(it->second.c_str());
}

void PosixHost::ProfileString(const char* section, const char* key, const char* def, char* out,
                              size_t size, const char*) {
  if (size == 0) return;
  auto it = profile_.find(std::string(section) + "\n" + key);
  std::snprintf(out, size, "%s", it == profile_.end() ? def : it->second.c_str());
}

bool PosixHost::WriteProfileString(const char* section, const char* key, const char* value,
                                   const char*) {
  profile_[std::string(section) + "\n" + key] = value;
  return true;
}

int PosixHost::ShowMessage(const char* text, const char* caption, unsigned flags) {
  lastMessage = std::string(caption) + ": " + text;
  // No one to ask: questions are answered with their first button.
  return (flags & 0x0F) == kMbYesNo ? kIdYes : kIdOk;
}

void* PosixHost::Allocate(size_t size) {
  if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  const size_t bytes = size + sizeof(BlockHeader);
  BlockHeader* header;
  if (size >= kMappedBlockMinimum) {
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    header = static_cast<BlockHeader*>(block);
    header->mappedBytes = bytes;
  } else {
    header = static_cast<BlockHeader*>(std::calloc(bytes, 1));
    if (!header) return nullptr;
  }
  return header + 1;
}

void PosixHost::Free(void* block) {
  if (!block) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  if (header->mappedBytes) {
    ::munmap(header, header->mappedBytes);
  } else {
    std::free(header);
  }
}
