// A SearchUi that records what a search shows and cancels on request,
// and a listing written line by line with the note flags the passes set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "listing_search.h"
#include "listing_store.h"
#include "memory_host.h"

struct FakeSearchUi : SearchUi {
  struct Box {
    ReferenceKind owner;
    std::string text;
    std::string caption;  // "<none>" for a box without caption
  };

  bool BeginScan(ReferenceKind kind) override {
    scans.push_back(kind);
    return searchButton;
  }
  bool CancelPressed() override { return ++polls == cancelAtPoll; }
  void EndScan() override { ++scanEnds; }
  void SetBusy(bool busy) override { busyCalls.push_back(busy); }
  void Repaint() override { ++repaints; }
  int32_t ScrollerPosition() override { return scroller; }
  bool FindDialogOpen() override { return findDialogOpen; }
  void SetFindCaption(const char* text) override { captions.push_back(text); }
  void ShowFindMessage(const char* text) override { findMessages.push_back(text); }
  void ShowReferenceMessage(ReferenceKind owner, const char* text, const char* caption) override {
    boxes.push_back({owner, text, caption ? caption : "<none>"});
  }
  void KeepClearOfHit(uint32_t line) override { hitsKeptClear.push_back(line); }

  // Settings.
  bool searchButton = false;
  int cancelAtPoll = 0;  // the poll that finds the press (0: none)
  int32_t scroller = 0;
  bool findDialogOpen = false;

  // What happened.
  std::vector<ReferenceKind> scans;
  int polls = 0;
  int scanEnds = 0;
  std::vector<bool> busyCalls;
  int repaints = 0;
  std::vector<std::string> captions;
  std::vector<std::string> findMessages;
  std::vector<Box> boxes;
  std::vector<uint32_t> hitsKeptClear;
};

// Line flags of a test listing.
enum : uint32_t { kPlain = 0, kImport = 1, kExport = 2, kReference = 4 };

struct TestLine {
  uint32_t flags;
  const char* text;
};

// A state over a memory host whose line arrays hold exactly the lines
// written (so a read past the listing is an overrun the sanitizer sees).
struct SearchListingState {
  MemoryHost host;
  std::unique_ptr<kesdrunState> app;

  void Write(const std::vector<TestLine>& lines, uint32_t capacity = 0) {
    app = std::make_unique<kesdrunState>(host);
    const uint32_t room = capacity ? capacity : static_cast<uint32_t>(lines.size());
    ASSERT_TRUE(AllocateLineArrays(*app, room * 8, nullptr));
    ASSERT_NE(CreateListingWorkFile(*app), nullptr);
    for (const TestLine& line : lines) {
      app->markImportLine = (line.flags & kImport) ? 1 : 0;
      app->markExportLine = (line.flags & kExport) ? 1 : 0;
      app->markReferenceLine = (line.flags & kReference) ? 1 : 0;
      WriteListingLine(*app, line.text);
    }
    app->markImportLine = app->markExportLine = 0;
    FlushListing(*app);
  }
};
