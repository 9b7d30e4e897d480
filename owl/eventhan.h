// Response tables: each window class lists the messages and commands it
// answers; a lookup walks the class's own table, then its base's.
//
//   class MyWin : public TWindow {
//     void CmOpen();
//     void CeOpen(TCommandEnabler&);
//     DECLARE_RESPONSE_TABLE(MyWin);
//   };
//   DEFINE_RESPONSE_TABLE1(MyWin, TWindow)
//     EV_COMMAND(101, CmOpen),
//     EV_COMMAND_ENABLE(101, CeOpen),
//   END_RESPONSE_TABLE;
#pragma once

#include <windows.h>

class TCommandEnabler;

struct TResponseTableEntry {
  enum Kind { End, Command, CommandEnable, Message, Registered };
  Kind kind;
  UINT msg;  // window message (Message), or 0
  UINT id;   // command id (Command, CommandEnable)
  // Message and Command handlers: the result is the window procedure's.
  LRESULT (*handler)(void* self, WPARAM wParam, LPARAM lParam);
  void (*enabler)(void* self, TCommandEnabler& ce);
  const char* registeredName;  // Registered: the registered message's name
};

class TEventHandler {
 public:
  virtual ~TEventHandler() = default;
  // Finds the entry answering (kind, msg, id) in this object's tables.
  virtual const TResponseTableEntry* Find(TResponseTableEntry::Kind kind, UINT msg, UINT id) {
    (void)kind; (void)msg; (void)id;
    return nullptr;
  }

 protected:
  static const TResponseTableEntry* Search(const TResponseTableEntry* table,
                                           TResponseTableEntry::Kind kind, UINT msg, UINT id);
};

#define DECLARE_RESPONSE_TABLE(cls)                                                     \
 public:                                                                                \
  const TResponseTableEntry* Find(TResponseTableEntry::Kind kind, UINT msg, UINT id)   \
      override;                                                                         \
                                                                                        \
 private:                                                                               \
  static const TResponseTableEntry* ResponseTable_()

#define DEFINE_RESPONSE_TABLE1(cls, base)                                                 \
  const TResponseTableEntry* cls::Find(TResponseTableEntry::Kind kind, UINT msg, UINT id) { \
    if (const TResponseTableEntry* e = Search(ResponseTable_(), kind, msg, id)) return e;   \
    return base::Find(kind, msg, id);                                                     \
  }                                                                                       \
  const TResponseTableEntry* cls::ResponseTable_() {                                      \
    using ThisClass = cls;                                                                \
    static const TResponseTableEntry entries[] = {

#define END_RESPONSE_TABLE                                             \
  { TResponseTableEntry::End, 0, 0, nullptr, nullptr, nullptr }        \
  }                                                                    \
  ;                                                                    \
  return entries;                                                      \
  }                                                                    \
  static_assert(true, "")

#define EV_COMMAND(id, method)                                                        \
  {TResponseTableEntry::Command, WM_COMMAND, (id),                                    \
   [](void* self, WPARAM, LPARAM) -> LRESULT {                                        \
     static_cast<ThisClass*>(self)->method();                                         \
     return 0;                                                                        \
   },                                                                                 \
   nullptr, nullptr}

#define EV_COMMAND_ENABLE(id, method)                                                 \
  {TResponseTableEntry::CommandEnable, 0, (id), nullptr,                              \
   [](void* self, TCommandEnabler& ce) { static_cast<ThisClass*>(self)->method(ce); }, \
   nullptr}

// A window message handled by `method(WPARAM, LPARAM)` returning LRESULT.
#define EV_MESSAGE(message, method)                                                   \
  {TResponseTableEntry::Message, (message), 0,                                        \
   [](void* self, WPARAM w, LPARAM l) -> LRESULT {                                    \
     return static_cast<ThisClass*>(self)->method(w, l);                              \
   },                                                                                 \
   nullptr, nullptr}
