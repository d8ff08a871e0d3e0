#pragma once
// The global keyboard state: per key, whether it is held and whether it was
// pressed since the previous query of that key.
#include <functional>
#include <memory>

#include "types.h"

namespace platform {

class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual bool IsHeld(int vk) = 0;
  // Whether the key went down since the previous call for the same key; the
  // call starts a new interval.
  virtual bool TakePressed(int vk) = 0;
  // Both, as one query of the key reads them: held, then pressed (taken).
  struct State {
    bool held, pressed;
  };
  virtual State Query(int vk) { return {IsHeld(vk), TakePressed(vk)}; }
  // The calling thread is back from a time in which it handled no events (a
  // sleep). A source that learns of keys through the toolkit's events may
  // have some of that time's still waiting: the next query then reads the
  // keyboard afresh, and a press made before that query counts as seen by
  // it, however late its event is handled.
  virtual void ThreadWasAway() {}
};

// A source driven by a test or a tool.
class ScriptedKeys : public KeySource {
 public:
  bool IsHeld(int vk) override;
  bool TakePressed(int vk) override;
  void Hold(int vk);      // goes down and stays down
  void Release(int vk);   // comes up
  void Tap(int vk);       // goes down and up between two queries
  void ReleaseAll();
  int queries = 0;

 private:
  bool held_[256] = {};
  bool pressed_[256] = {};
};

// X11: XInput2 raw key presses and releases on the root window, taken from
// the toolkit's own X connection, so the keyboard is seen whichever window
// has the focus, on the display the program's windows are on. Null unless the
// toolkit runs on X11 (its xcb platform) and the server has XInput 2.
std::unique_ptr<KeySource> MakeX11KeySource();
// Where there is no X11: the program's own windows' key events.
std::unique_ptr<KeySource> MakeFocusKeySource();

// The desktop's keyboard: X11's where the toolkit itself runs on X11, else
// the program's own windows' key events.
void UseDesktopKeyboard();

void SetKeySource(std::shared_ptr<KeySource> source);
// The run time's Sleep calls it as it returns: see KeySource::ThreadWasAway.
void KeysAfterSleep();

// Bit 15 while the key is held, bit 0 when it was pressed since the previous
// query of that same key; no other bits.
Integer GetAsyncKeyState(int vk);
// Bit 15 alone: whether the key is held now. A press since the last query
// stays for that query's successor to take.
bool KeyIsDown(int vk);

// Key activity: called whenever a key source learns that a key went down or
// up, or that it must read the keyboard afresh. A timer that stops while
// nothing can change (a waiting game with no key held) restarts from it.
// There is one listener; an empty function removes it. It runs on the
// user-interface thread, mostly from inside the toolkit's event handling, so
// it must not block; and it must not query keys, which would take the press
// the game is waiting for.
void SetKeyActivityListener(std::function<void()> listener);
// For key sources: tells the listener, if there is one.
void NotifyKeyActivity();

}  // namespace platform
