#include "module_scan.h"

#include <cctype>
#include <cstring>
#include <string>

#include "byte_view.h"

namespace velcore {

namespace {

bool IsNameChar(uint8_t c, bool shortNames) {
  if (std::isalnum(c) && c < 0x80) return true;
  if (std::strchr("#^$~!_&-@", c) && c != 0) return true;
  return !shortNames && (c == '\\' || c == ':');
}

bool MatchesAt(const uint8_t* p, size_t available) {
  static const char upper[] = "DLL";
  static const char lower[] = "dll";
  for (size_t k = 0; k < 3 && k < available; ++k)
    if (p[k] != static_cast<uint8_t>(upper[k]) && p[k] != static_cast<uint8_t>(lower[k]))
      return false;
  return true;
}

}  // namespace

int ExtractModuleName(const uint8_t* block, size_t dotPos, bool shortNames, const NameSink& add) {
  size_t window = shortNames ? 9 : (dotPos + 1 < 256 ? dotPos + 1 : 256);
  size_t limit = window - 1;
  if (limit > dotPos) limit = dotPos;
  size_t count = 0;
  while (count < limit && IsNameChar(block[dotPos - 1 - count], shortNames)) ++count;
  if (count == 0) return 0;
  size_t start = dotPos - count;
  // Format texts such as "%s.DLL" name no module.
  if (count < 4 && start > 0 && block[start - 1] == '%') return 0;
  std::string name;
  for (size_t i = start; i < dotPos; ++i) {
    char c = static_cast<char>(block[i]);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    name += c;
  }
  size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  name.erase(0, digits);
  if (name.empty()) return 0;
  if (!shortNames) name += ".DLL";
  add(name.c_str());
  return 1;
}

int ScanOptionalModuleNames(ByteSource& file, bool shortNames, const NameSink& add) {
  // A name needs up to this many bytes before its ".": every block after the
  // first is read from that far before the first byte not yet looked at, so
  // a name never lies cut at a block start and every "." is tested once.
  const uint64_t context = shortNames ? 8 : 255;
  uint8_t block[kScanBlockSize];
  uint64_t blockStart = 0;
  uint64_t pending = 0;  // first file offset whose "." has not been tested
  int result = 0;
  for (;;) {
    size_t n = file.ReadAt(blockStart, block, kScanBlockSize);
    if (n == 0) break;
    bool full = n == kScanBlockSize;
    uint64_t next = blockStart + n;
    for (size_t i = static_cast<size_t>(pending - blockStart); i < n; ++i) {
      if (block[i] != '.') continue;
      if (i + 3 >= n) {
        // The block ends inside a possible match: test it again in the next
        // block. In the last block it is simply not a match.
        if (full && MatchesAt(block + i + 1, n - i - 1)) {
          next = blockStart + i;
          break;
        }
        continue;
      }
      if (!MatchesAt(block + i + 1, 3)) continue;
      if (blockStart + i < 8) continue;  // the first 8 bytes of the file
      if (ExtractModuleName(block, i, shortNames, add)) result = 1;
    }
    if (!full) break;
    pending = next;
    blockStart = pending > context ? pending - context : 0;
  }
  return result;
}

void ScanVbxSignatures(ByteSource& file, const VbxTableReader& read) {
  static const uint8_t signature[4] = {0x03, 0x20, 0x81, 0x80};
  uint8_t block[kVbxBlockSize];
  uint64_t tablesEnd = 0;  // end of the tables read so far
  for (uint64_t at = 0;;) {
    size_t n = file.ReadAt(at, block, kVbxBlockSize);
    for (size_t i = 0; i + 4 <= n; ++i) {
      if (block[i] != signature[0] || std::memcmp(block + i, signature, 4) != 0) continue;
      if (at + i < tablesEnd) continue;
      uint64_t end = read(at + i);
      if (end > tablesEnd) tablesEnd = end;
    }
    if (n < kVbxBlockSize) break;
    // The next block starts with this one's last three bytes, so that a
    // signature across the two is tested there, and only there.
    at += n - 3;
  }
}

uint64_t ReadVbxNames(ByteSource& file, uint64_t offset, const NameSink& add) {
  uint8_t record[19];
  if (file.ReadAt(offset, record, sizeof record) < sizeof record) return offset;
  uint64_t at = offset + 19 + record[15] + record[17] - 1;
  for (;;) {
    uint8_t entry[12];
    if (file.ReadAt(at, entry, sizeof entry) < sizeof entry) return at;
    if (GetU16(entry) != 0x4300) return at;
    uint16_t length = GetU16(entry + 2);
    if (length == 0) return at;  // no name, not even its terminator: not a table entry
    at += 12;
    size_t nameLength = length - 1u;
    at += nameLength;
    // Names of 199 bytes or more do not fit and are no control names; names
    // no longer than their four-character extension leave nothing to add.
    if (nameLength >= 199) continue;
    char name[200] = {};
    file.ReadAt(at - nameLength, name, nameLength);
    size_t shown = std::strlen(name);
    if (shown <= 4) continue;
    name[shown - 4] = 0;
    add(name);
  }
}

}  // namespace velcore
