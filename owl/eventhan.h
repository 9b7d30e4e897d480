// Response tables: each class lists the messages and commands it answers; a
// lookup walks the class's own table, then its base's.
//
//   class MyWin : public TWindow {
//     void CmOpen();
//     void CeOpen(TCommandEnabler&);
//     void EvGetMinMaxInfo(MINMAXINFO&);
//     DECLARE_RESPONSE_TABLE(MyWin);
//   };
//   DEFINE_RESPONSE_TABLE1(MyWin, TWindow)
//     EV_COMMAND(101, CmOpen),
//     EV_COMMAND_ENABLE(101, CeOpen),
//     EV_WM_GETMINMAXINFO,
//   END_RESPONSE_TABLE;
#pragma once

#include <windows.h>

// Declared early because the function pointers in a table entry take a TEventHandler before that
// class is defined.
class TEventHandler;

// Asks whether a command is available. A menu item or a tool-bar button
// implements it; whoever answers calls Enable.
class TCommandEnabler {
 public:
  // A new enabler reads as enabled but not handled, so if nobody calls Enable, IsEnabled still
  // answers true. Code that must tell "allowed" from "nobody answered" has to look at GetHandled.
  explicit TCommandEnabler(UINT id, HWND receiver = nullptr) : id_(id), receiver_(receiver) {}
  virtual ~TCommandEnabler() = default;
  UINT GetId() const { return id_; }
  HWND GetReceiver() const { return receiver_; }
  // Records the verdict and the fact that someone answered; when it is called twice the last call
  // wins. An override that wants IsEnabled and GetHandled to stay right must call this one.
  virtual void Enable(bool enable = true) {
    enabled_ = enable;
    handled_ = true;
  }
  enum { Unchecked, Checked, Indeterminate };
  // The base drops the state and only marks the command as handled; showing a check mark is left
  // to an override. The enabled flag is not touched.
  virtual void SetCheck(int state) {
    (void)state;
    handled_ = true;
  }
  bool IsEnabled() const { return enabled_; }
  bool GetHandled() const { return handled_; }

 protected:
  UINT id_;
  HWND receiver_;
  bool enabled_ = true;
  bool handled_ = false;
};

// One row of a response table. The EV_ macros fill it by position, so changing the order of the
// fields means changing every macro with it.
struct TResponseTableEntry {
  // The kind decides which key Search compares: msg for Message, id for both command kinds. End
  // closes a table and is never returned.
  enum Kind { End, Command, CommandEnable, Message };
  Kind kind;
  // Command rows store WM_COMMAND here and CommandEnable rows store 0, but Search does not look at
  // it for those kinds.
  UINT msg;  // window message (Message)
  UINT id;   // command id (Command, CommandEnable)
  // Message and Command handlers; the result is the window procedure's.
  LRESULT (*handler)(TEventHandler* self, WPARAM wParam, LPARAM lParam);
  // Set only in CommandEnable rows, where handler is null; the other kinds have it the other way
  // round. Check the kind before calling either pointer.
  void (*enabler)(TEventHandler* self, TCommandEnabler& ce);
};

// Root of the classes that answer through response tables. Its Find ends the chain: when no table
// on the way up has a match, the lookup arrives here and yields nullptr.
class TEventHandler {
 public:
  virtual ~TEventHandler() = default;
  // The entry answering (kind, msg, id) in this object's tables, or nullptr.
  virtual const TResponseTableEntry* Find(TResponseTableEntry::Kind kind, UINT msg, UINT id) {
    (void)kind;
    (void)msg;
    (void)id;
    return nullptr;
  }

 protected:
  // Called by the generated Find of each class. The table must finish with an End row, since the
  // scan has no other bound and would run past the array.
  static const TResponseTableEntry* Search(const TResponseTableEntry* table,
                                           TResponseTableEntry::Kind kind, UINT msg, UINT id);
};

// Declares the two functions that DEFINE_RESPONSE_TABLE1 defines. It leaves the access at private,
// so members written after it in the class are private unless a new label follows.
#define DECLARE_RESPONSE_TABLE(cls)                                                   \
 public:                                                                              \
  const TResponseTableEntry* Find(TResponseTableEntry::Kind kind, UINT msg, UINT id) \
      override;                                                                       \
                                                                                      \
 private:                                                                             \
  static const TResponseTableEntry* ResponseTable_()

// Generates the lookup and opens the table, which END_RESPONSE_TABLE must close. A row in the
// class's own table hides a base row with the same key. The call to base::Find is qualified, so it
// is not dispatched virtually and cannot come back to this override. For the MyWin example,
// Find(Command, 0, 101) returns the CmOpen row at once, while id 102 goes on to TWindow. The array
// is static, so its rows are built once, on the first lookup.
#define DEFINE_RESPONSE_TABLE1(cls, base)                                                   \
  const TResponseTableEntry* cls::Find(TResponseTableEntry::Kind kind, UINT msg, UINT id) { \
    if (const TResponseTableEntry* e = Search(ResponseTable_(), kind, msg, id)) return e;   \
    return base::Find(kind, msg, id);                                                       \
  }                                                                                         \
  const TResponseTableEntry* cls::ResponseTable_() {                                        \
    using ThisClass [[maybe_unused]] = cls;                                                                \
    static const TResponseTableEntry entries[] = {

// Adds the End row that stops Search, then closes the array and the function. The static_assert
// does nothing except give the semicolon after the macro something to end.
#define END_RESPONSE_TABLE                                      \
  { TResponseTableEntry::End, 0, 0, nullptr, nullptr }          \
  }                                                             \
  ;                                                             \
  return entries;                                               \
  }                                                             \
  static_assert(true, "")

// ThisClass is the alias set inside ResponseTable_, so the EV_ macros work only between the two
// table macros. The cast is unchecked: self must be the object whose Find returned the row, not
// some other handler.
#define TV_SELF(self) static_cast<ThisClass*>(self)

// The lambda captures nothing, which lets it convert to a plain function pointer. As it sits
// inside a member function of the class, it can also call private methods. The method returns
// nothing, so the result is a fixed 0.
#define EV_COMMAND(id, method)                                                  \
  {TResponseTableEntry::Command, WM_COMMAND, (id),                              \
   [](TEventHandler* self, WPARAM, LPARAM) -> LRESULT {                         \
     TV_SELF(self)->method();                                                   \
     return 0;                                                                  \
   },                                                                           \
   nullptr}

// May share its id with an EV_COMMAND row, as 101 does in the example above, because Search
// compares the kind first.
#define EV_COMMAND_ENABLE(id, method)                                           \
  {TResponseTableEntry::CommandEnable, 0, (id), nullptr,                        \
   [](TEventHandler* self, TCommandEnabler& ce) { TV_SELF(self)->method(ce); }}

// A window message handled by `LRESULT method(WPARAM, LPARAM)`.
#define EV_MESSAGE(message, method)                                             \
  {TResponseTableEntry::Message, (message), 0,                                  \
   [](TEventHandler* self, WPARAM w, LPARAM l) -> LRESULT {                     \
     return TV_SELF(self)->method(w, l);                                        \
   },                                                                           \
   nullptr}

// A registered message (its id comes from RegisterWindowMessage when the
// table is first used), handled by `LRESULT method(WPARAM, LPARAM)`.
#define EV_REGISTERED(name, method)                                             \
  {TResponseTableEntry::Message, ::RegisterWindowMessageA(name), 0,             \
   [](TEventHandler* self, WPARAM w, LPARAM l) -> LRESULT {                     \
     return TV_SELF(self)->method(w, l);                                        \
   },                                                                           \
   nullptr}

// Cracked window messages, each routed to the method of the usual name.
#define EV_WM_GETMINMAXINFO                                                     \
  {TResponseTableEntry::Message, WM_GETMINMAXINFO, 0,                           \
   [](TEventHandler* self, WPARAM, LPARAM l) -> LRESULT {                       \
     TV_SELF(self)->EvGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(l));         \
     return 0;                                                                  \
   },                                                                           \
   nullptr}

// The lParam is handed over as a string pointer without a check, so a null one reaches the method
// as null.
#define EV_WM_WININICHANGE                                                      \
  {TResponseTableEntry::Message, WM_WININICHANGE, 0,                            \
   [](TEventHandler* self, WPARAM, LPARAM l) -> LRESULT {                       \
     TV_SELF(self)->EvWinIniChange(reinterpret_cast<const char*>(l));           \
     return 0;                                                                  \
   },                                                                           \
   nullptr}

// Splits lParam into width and height: 0x01E00280 gives 0x0280 = 640 wide and 0x01E0 = 480 high.
// The wParam says how the window was resized.
#define EV_WM_SIZE                                                              \
  {TResponseTableEntry::Message, WM_SIZE, 0,                                    \
   [](TEventHandler* self, WPARAM w, LPARAM l) -> LRESULT {                     \
     TV_SELF(self)->EvSize(static_cast<UINT>(w), LOWORD(l), HIWORD(l));         \
     return 0;                                                                  \
   },                                                                           \
   nullptr}
