#pragma once
// A window of the test's own that takes the keyboard focus from the program
// under test.
#include <string>
#include <utility>
#include <vector>

#include "session.h"
#include "wait.h"
#include "windows.h"

namespace e2e {

// A plain window of our own, on a connection of its own, that can take the
// keyboard focus away from the program under test and records the keys that
// reach it.
class FocusWindow {
 public:
  FocusWindow(const XSession& session, const Rect& where, const std::string& title = "Elsewhere");
  ~FocusWindow();
  FocusWindow(const FocusWindow&) = delete;
  FocusWindow& operator=(const FocusWindow&) = delete;

  WindowId Id() const { return window_; }
  // Asks the window manager to activate it (_NET_ACTIVE_WINDOW), sets the
  // input focus, and waits until the server reports the focus here.
  bool TakeFocus(Millis timeout = kWaitTimeout);
  bool HasFocus() const;
  // Waits for a press (or release) of the key to arrive at this window.
  bool WaitForKey(const std::string& keysym, bool press, Millis timeout = kWaitTimeout);

 private:
  void drain();
  const XSession& session_;
  Display* dpy_ = nullptr;
  WindowId window_ = 0;
  std::vector<std::pair<unsigned long, bool>> keys_;  // keysym, press
};

}  // namespace e2e
