#pragma once
// The keyboard: raw input, delivered also while the program is in the
// background (RIDEV_INPUTSINK), keeps per key whether it is held and whether
// it went down since the last query, and tells the core that a key went down
// or up, so that a timer asleep until then needs no ticks to notice. The
// queries answer from that record, taking in first the raw input waiting in
// the queue once the thread has handled messages since; the keyboard's own
// state (GetAsyncKeyState) is read afresh only where something may have been
// missed: at the start, and after the program's activation changed. Where
// raw input is refused, every query asks GetAsyncKeyState.
#include <windows.h>

#include <cstdint>

#include "host/host.h"

namespace host::win32 {

class Keys : public KeyFeed {
 public:
  // Asks for the keyboard's raw input at `window`.
  explicit Keys(HWND window);
  ~Keys() override;

  KeyState Query(int vk) override;
  bool IsHeld(int vk) override;
  // Raw input kept coming during the Sleep: the queue holds it.
  void ThreadWasAway() override { caughtUp_ = false; }

  // The window's WM_INPUT.
  void RawInput(HRAWINPUT input);
  // The window's kKeyPoll timer, where raw input was refused; and the
  // activity a catch-up found, told from the loop.
  void Poll();
  // The program was activated or deactivated: a key's going up may have been
  // missed meanwhile (under Wine, outside the program's windows; on Windows,
  // on the secure desktop), so its next going down is news in any case, and
  // what is held is read afresh at the next query.
  void Forget();

 private:
  // Takes in the raw input that waits in the queue, and where something may
  // have been missed the keyboard's state too; once for each time the
  // thread has handled messages.
  void CatchUp();
  // A key went down or up: the record changes, and the core is told when it
  // asked about the key before (`tell`; else the loop tells it later).
  void Change(int vk, bool down, bool tell);
  void Activity(int vk);

  HWND window_;
  bool raw_ = false;
  // Whether the queue has been looked at since the thread last handled
  // messages (Context::handled), and whether the keyboard's state must be
  // read afresh.
  bool caughtUp_ = false;
  std::uint64_t handledAt_ = 0;
  bool readAfresh_ = true;
  bool activityDue_ = false;
  // Keys the core has asked about: only they wake it.
  bool watched_[256] = {};
  bool held_[256] = {};
  bool pressed_[256] = {};
  // Where raw input is refused: a press that IsHeld read (GetAsyncKeyState
  // takes it) and the next query must still see.
  bool kept_[256] = {};
};

}  // namespace host::win32
