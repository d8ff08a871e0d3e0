#pragma once
// The global keyboard state: per key, whether it is held and whether it was
// pressed since the previous query of that key.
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

// X11: held keys from the server's key map, presses from XInput2 raw events
// on the root window, on a display connection of its own, so the keyboard is
// seen whichever window has the focus. Null when there is no such display or
// it lacks XInput2.
std::unique_ptr<KeySource> MakeX11KeySource(const char* display = nullptr);
// Where there is no X11: the program's own windows' key events.
std::unique_ptr<KeySource> MakeFocusKeySource();

// The desktop's keyboard: X11's where there is an X display, else the
// program's own windows' key events.
void UseDesktopKeyboard();

void SetKeySource(std::shared_ptr<KeySource> source);

// Bit 15 while the key is held, bit 0 when it was pressed since the previous
// query of that same key; no other bits.
Integer GetAsyncKeyState(int vk);

}  // namespace platform
