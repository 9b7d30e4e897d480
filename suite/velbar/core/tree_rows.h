// The rows of velbar's dependency tree: one row per module, its text the
// module's path (or bare name) and its item data the kind, the tree level,
// the group marks and the compulsory and in-memory marks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velbar {

constexpr uint32_t kKindMask = 0x1F;
constexpr uint32_t kLevelMask = 0x1FE0;
constexpr int kLevelShift = 5;
constexpr uint32_t kLastOfGroup = 0x2000;
constexpr uint32_t kFirstOfGroup = 0x4000;
constexpr uint32_t kCompulsory = 0x8000;
constexpr uint32_t kInMemory = 0x20000;

constexpr int kMissingKind = 11;  // module not found
constexpr int kVbxKind = 8;       // Visual Basic add-on
constexpr int kMaxLevel = 255;    // the level field is 8 bits wide

inline int KindIndex(uint32_t data) { return static_cast<int>(data & kKindMask); }
inline int TreeLevel(uint32_t data) { return static_cast<int>((data & kLevelMask) >> kLevelShift); }
inline uint32_t WithLevel(uint32_t data, int level) {
  return (data & ~kLevelMask) | ((static_cast<uint32_t>(level) << kLevelShift) & kLevelMask);
}

// A row as the module lister gives it.
struct ModuleRow {
  std::string text;
  uint32_t data = 0;
};

// The list that holds the tree (the main list box on Windows).
class TreeRows {
 public:
  virtual ~TreeRows() = default;
  virtual int Count() = 0;
  virtual std::string Text(int row) = 0;
  virtual uint32_t Data(int row) = 0;
  virtual void SetData(int row, uint32_t data) = 0;
  virtual void Insert(int row, const std::string& text, uint32_t data) = 0;
  virtual void Delete(int row) = 0;
  // Drops every row that repeats an earlier one (velcore's rule).
  virtual void RemoveDuplicates() = 0;
};

}  // namespace velbar
