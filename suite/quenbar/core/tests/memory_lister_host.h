// The listers' surroundings in memory: files by path, the module search as
// a table, the messages they show and the rows and lines they write.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "byte_source.h"
#include "function_lists.h"
#include "image_builder.h"
#include "names.h"

namespace quenbar {

// What the tests compare: rows (text and item data), report lines.
using Rows = std::vector<std::pair<std::string, uint32_t>>;
using Lines = std::vector<std::string>;
constexpr uint32_t kByOrdinal = FunctionItemData::kByOrdinal;
constexpr uint32_t kByName = FunctionItemData::kByName;

class MemoryListerHost : public ListerHost {
 public:
  struct Message {
    int id;
    bool error;
    bool operator==(const Message& o) const { return id == o.id && error == o.error; }
  };

  // A file, and the module name that the search resolves to it.
  void AddFile(const std::string& path, imagebuilder::Bytes bytes) { files[path] = std::move(bytes); }
  void AddModule(const std::string& name, const std::string& path, imagebuilder::Bytes bytes) {
    modules[velcore::UpperCase(name)] = path;
    AddFile(path, std::move(bytes));
  }

  std::unique_ptr<FileImage> MapFile(const char* path, int* message) override {
    ++reads[path];
    auto file = files.find(path);
    if (file == files.end()) {
      *message = kMsgCannotOpen;
      return nullptr;
    }
    if (unmappable.count(path)) {
      *message = kMsgNoMapping;
      return nullptr;
    }
    return std::unique_ptr<FileImage>(new Image(file->second));
  }

  std::unique_ptr<velcore::ByteSource> OpenStream(const char* path) override {
    ++reads[path];
    auto file = files.find(path);
    if (file == files.end()) return nullptr;
    return std::unique_ptr<velcore::ByteSource>(new velcore::MemorySource(file->second));
  }

  int ResolveModule(char* name) override {
    ++searches;
    auto module = modules.find(velcore::UpperCase(name));
    if (module == modules.end()) return -1;
    std::strcpy(name, module->second.c_str());
    return 0;
  }

  void Show(int id, bool error) override { messages.push_back({id, error}); }

  std::map<std::string, imagebuilder::Bytes> files;
  std::map<std::string, std::string> modules;
  std::map<std::string, bool> unmappable;
  std::vector<Message> messages;
  // How often each file was mapped or opened, and how often the module
  // search ran.
  std::map<std::string, int> reads;
  int searches = 0;

 private:
  class Image : public FileImage {
   public:
    explicit Image(const imagebuilder::Bytes& bytes) : bytes_(bytes) {}
    const uint8_t* Data() const override { return bytes_.data(); }
    size_t Size() const override { return bytes_.size(); }

   private:
    const imagebuilder::Bytes& bytes_;
  };
};

// Rows (text and item data) or report lines, as the lister wrote them.
class RecordingSink : public FunctionSink {
 public:
  explicit RecordingSink(bool report = false) : report_(report) {}
  bool IsReport() const override { return report_; }
  void Row(const char* text, uint32_t data) override { rows.push_back({text, data}); }
  void Line(const char* text) override { lines.push_back(text); }

  Rows rows;
  Lines lines;

 private:
  bool report_;
};

using Messages = std::vector<MemoryListerHost::Message>;

}  // namespace quenbar
