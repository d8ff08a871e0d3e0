/*
 * Drives a plain Xlib window that competes for the keyboard focus. The constructor returns only
 * once the window is viewable, which TakeFocus relies on. Key events queue on the window's own
 * connection until WaitForKey drains them into keys_, which is never emptied.
 */
#include "focus.h"

#include <algorithm>

#include "fail.h"

// Xlib's macros clash with other headers' names: it comes after all of them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {

FocusWindow::FocusWindow(const XSession& session, const Rect& where, const std::string& title) : session_(session) {
  dpy_ = XOpenDisplay(session.DisplayName().c_str());
  if (!dpy_) Fail("cannot open display " + session.DisplayName());
  const ::Window root = DefaultRootWindow(dpy_);
  window_ = XCreateSimpleWindow(dpy_, root, where.x, where.y, static_cast<unsigned>(where.width),
                                static_cast<unsigned>(where.height), 0, BlackPixel(dpy_, DefaultScreen(dpy_)),
                                WhitePixel(dpy_, DefaultScreen(dpy_)));
  XStoreName(dpy_, window_, title.c_str());
  XSizeHints size{};
  // Marks place and size as chosen by the user, so that the window manager honours them rather
  // than placing the window itself.
  size.flags = USPosition | USSize;
  size.x = where.x;
  size.y = where.y;
  size.width = where.width;
  size.height = where.height;
  XSetWMNormalHints(dpy_, window_, &size);
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(dpy_, window_, &hints);
  XSelectInput(dpy_, window_, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
  XMapWindow(dpy_, window_);
  XFlush(dpy_);
  // Mapping goes through the window manager and finishes later; XSetInputFocus on a window not yet
  // viewable is a BadMatch error.
  const bool mapped = WaitUntil([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy_, window_, &a) && a.map_state == IsViewable;
  });
  if (!mapped) Fail("the focus window was not mapped");
}

FocusWindow::~FocusWindow() {
  if (!dpy_) return;
  XDestroyWindow(dpy_, window_);
  XCloseDisplay(dpy_);
}

bool FocusWindow::HasFocus() const {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  return focus == window_;
}

bool FocusWindow::TakeFocus(Millis timeout) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window_;
  ev.xclient.message_type = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 2;  // from a pager: the window manager obeys without focus-stealing rules
  ev.xclient.data.l[1] = CurrentTime;
  // EWMH has such requests sent to the root window with these two masks, which is how the window
  // manager receives them.
  XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XSetInputFocus(dpy_, window_, RevertToParent, CurrentTime);
  XFlush(dpy_);
  return WaitUntil([&] { return HasFocus(); }, timeout);
}

void FocusWindow::drain() {
  while (XPending(dpy_)) {
    XEvent ev;
    XNextEvent(dpy_, &ev);
    if (ev.type == KeyPress || ev.type == KeyRelease)
      keys_.emplace_back(XLookupKeysym(&ev.xkey, 0), ev.type == KeyPress);
  }
}

// Searches everything recorded since the window opened, so a key that arrived before the call, or
// already satisfied an earlier one, matches at once.
bool FocusWindow::WaitForKey(const std::string& keysym, bool press, Millis timeout) {
  const KeySym sym = XStringToKeysym(keysym.c_str());
  return WaitUntil(
      [&] {
        drain();
        return std::find(keys_.begin(), keys_.end(), std::make_pair(static_cast<unsigned long>(sym), press)) !=
               keys_.end();
      },
      timeout);
}

}  // namespace e2e
