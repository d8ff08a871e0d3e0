// The keyboard as the X server sees it, whichever window has the focus.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <chrono>
#include <vector>

#include "platform/keys.h"

namespace platform {
namespace {

struct KeyMap {
  int vk;
  KeySym syms[2];
};
constexpr KeyMap kKeys[] = {
    {VK_RETURN, {XK_Return, XK_KP_Enter}}, {VK_ESCAPE, {XK_Escape, 0}}, {VK_SPACE, {XK_space, 0}},
    {VK_LEFT, {XK_Left, XK_KP_Left}},      {VK_UP, {XK_Up, XK_KP_Up}},  {VK_RIGHT, {XK_Right, XK_KP_Right}},
    {VK_DOWN, {XK_Down, XK_KP_Down}},
};

// Which keys are down is kept from the raw key events, so that a query costs
// no round trip to the server: a tick makes sixteen of them, and asking the
// server each time was most of what the game spent on a tick. The server's
// own key map is read at the start and again now and then; every event
// carries the number of the last request the server had handled when it made
// it, which tells the events that came before a read of the map (already in
// it) from those after.
class X11Keys : public KeySource {
 public:
  X11Keys(Display* d, int xiOpcode) : display_(d), xiOpcode_(xiOpcode) {
    for (const KeyMap& k : kKeys) {
      for (KeySym sym : k.syms) {
        if (sym == 0) continue;
        const KeyCode code = XKeysymToKeycode(display_, sym);
        if (code != 0) codes_[k.vk].push_back(code);
      }
    }
    XIEventMask mask;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    XSync(display_, False);
    ReadKeyMap();
    for (bool& p : pressed_) p = false;  // presses before the program started do not count
  }
  ~X11Keys() override { XCloseDisplay(display_); }

  bool IsHeld(int vk) override {
    if (vk < 0 || vk >= 256) return false;
    Drain();
    if (std::chrono::steady_clock::now() - mapRead_ >= kMapAge) ReadKeyMap();
    for (KeyCode c : codes_[vk])
      if (held_[c]) return true;
    return false;
  }

  bool TakePressed(int vk) override {
    if (vk < 0 || vk >= 256) return false;
    Drain();
    bool any = false;
    for (KeyCode c : codes_[vk]) {
      any = any || pressed_[c];
      pressed_[c] = false;
    }
    return any;
  }

 private:
  // A key that went up or down without an event reaching us (a keyboard
  // unplugged while a key was down, say) is put right within this time.
  static constexpr std::chrono::milliseconds kMapAge{100};
  static constexpr std::chrono::milliseconds kSocketAge{1};

  // The server's key map; the events it already holds are only counted as
  // presses afterwards.
  void ReadKeyMap() {
    Drain();
    mapSerial_ = NextRequest(display_);
    char keys[32];
    XQueryKeymap(display_, keys);
    for (int c = 0; c < 256; ++c) held_[c] = (keys[c / 8] >> (c % 8)) & 1;
    mapRead_ = std::chrono::steady_clock::now();
    Drain();
  }

  void Drain() {
    // Reading the socket costs a system call, and a tick makes sixteen
    // queries within a few microseconds: what arrives meanwhile is read at
    // most a millisecond later, far below a key's own bounce.
    const auto now = std::chrono::steady_clock::now();
    if (now - socketRead_ < kSocketAge && XEventsQueued(display_, QueuedAlready) == 0) return;
    socketRead_ = now;
    while (XPending(display_) > 0) {
      XEvent ev;
      XNextEvent(display_, &ev);
      XGenericEventCookie* cookie = &ev.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != xiOpcode_) continue;
      if (!XGetEventData(display_, cookie)) continue;
      if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        if (raw->detail >= 0 && raw->detail < 256) {
          const bool down = cookie->evtype == XI_RawKeyPress;
          if (down) pressed_[raw->detail] = true;
          // Serial numbers grow by one per request and wrap; an event made
          // before the server handled the map's request is in the map.
          const bool afterMap = static_cast<long>(cookie->serial - mapSerial_) >= 0;
          if (afterMap) held_[raw->detail] = down;
        }
      }
      XFreeEventData(display_, cookie);
    }
  }

  Display* display_;
  int xiOpcode_;
  std::vector<KeyCode> codes_[256];
  bool held_[256] = {};
  bool pressed_[256] = {};
  unsigned long mapSerial_ = 0;
  std::chrono::steady_clock::time_point mapRead_;
  std::chrono::steady_clock::time_point socketRead_;
};

}  // namespace

std::unique_ptr<KeySource> MakeX11KeySource(const char* displayName) {
  Display* d = XOpenDisplay(displayName);
  if (!d) return nullptr;
  int opcode = 0, event = 0, error = 0;
  int major = 2, minor = 0;
  if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error) ||
      XIQueryVersion(d, &major, &minor) != Success) {
    XCloseDisplay(d);
    return nullptr;
  }
  return std::make_unique<X11Keys>(d, opcode);
}

}  // namespace platform
