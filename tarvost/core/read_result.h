// What a reader of the examined file reports to the open: it read, or it
// failed, with the message the open shows for it (none: the open fails
// without one). Readers never show messages themselves.
#pragma once

struct ReadResult {
  bool ok = true;
  const char* text = nullptr;     // the message box's text, or null
  const char* caption = nullptr;
  bool beep = false;              // a beep comes before the message
};

inline ReadResult ReadFailed(const char* text = nullptr, const char* caption = nullptr, bool beep = false) {
  return ReadResult{false, text, caption, beep};
}
