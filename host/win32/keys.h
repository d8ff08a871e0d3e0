#pragma once
// The keyboard: GetAsyncKeyState answers the queries, whichever window has
// the focus; raw input, delivered also while the program is in the
// background, tells the core that a key went down or up, so that a timer
// asleep until then needs no ticks to notice.
#include <windows.h>

#include <memory>

#include "host/host.h"

namespace host::win32 {

class Keys : public KeyFeed {
 public:
  // Asks for the keyboard's raw input at `window`.
  explicit Keys(HWND window);
  ~Keys() override;

  KeyState Query(int vk) override;
  bool IsHeld(int vk) override;

  // The window's WM_INPUT.
  void RawInput(HRAWINPUT input);
  // The window's kKeyPoll timer, where raw input was refused.
  void Poll();
  // The program was activated or deactivated: a key's going up may have been
  // missed meanwhile (under Wine, outside the program's windows; on Windows,
  // on the secure desktop), so its next going down is news in any case.
  void Forget();

 private:
  void Activity(int vk);
  HWND window_;
  bool raw_ = false;
  // Keys the core has asked about: only they wake it.
  bool watched_[256] = {};
  // A press that IsHeld read (GetAsyncKeyState takes it) and the next query
  // must still see.
  bool kept_[256] = {};
  // Down as raw input last said: a key's repeats are no news.
  bool down_[256] = {};
};

}  // namespace host::win32
