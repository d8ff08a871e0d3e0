#include "host/win32/keys.h"

#include "host/win32/context.h"

namespace host::win32 {
namespace {

constexpr USHORT kGenericDesktop = 0x01, kKeyboard = 0x06;
// Where raw input is refused, the core is woken at the pace of the game's
// fastest tick, as if nothing could sleep.
constexpr UINT kPollMs = 60;

bool InRange(int vk) { return vk > 0 && vk < 256; }

// The key and its way from one raw input; false for what is no key.
bool KeyOf(HRAWINPUT input, int& vk, bool& down) {
  RAWINPUT raw;
  UINT size = sizeof raw;
  if (GetRawInputData(input, RID_INPUT, &raw, &size, sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1)) return false;
  if (raw.header.dwType != RIM_TYPEKEYBOARD) return false;
  vk = raw.data.keyboard.VKey;
  down = (raw.data.keyboard.Flags & RI_KEY_BREAK) == 0;
  return InRange(vk);
}

}  // namespace

Keys::Keys(HWND window) : window_(window) {
  RAWINPUTDEVICE device{kGenericDesktop, kKeyboard, RIDEV_INPUTSINK, window};
  raw_ = window && RegisterRawInputDevices(&device, 1, sizeof device);
  if (!raw_ && window) SetTimer(window, kKeyPoll, kPollMs, nullptr);
}

Keys::~Keys() {
  if (raw_) {
    RAWINPUTDEVICE device{kGenericDesktop, kKeyboard, RIDEV_REMOVE, nullptr};
    RegisterRawInputDevices(&device, 1, sizeof device);
  } else if (window_) {
    KillTimer(window_, kKeyPoll);
  }
}

KeyState Keys::Query(int vk) {
  if (!InRange(vk)) return {};
  watched_[vk] = true;
  if (!raw_) {
    const SHORT s = GetAsyncKeyState(vk);
    const KeyState k{(s & 0x8000) != 0, (s & 1) != 0 || kept_[vk]};
    kept_[vk] = false;
    return k;
  }
  CatchUp();
  const KeyState k{held_[vk], pressed_[vk]};
  pressed_[vk] = false;
  return k;
}

bool Keys::IsHeld(int vk) {
  if (!InRange(vk)) return false;
  watched_[vk] = true;
  if (!raw_) {
    const SHORT s = GetAsyncKeyState(vk);
    if (s & 1) kept_[vk] = true;
    return (s & 0x8000) != 0;
  }
  CatchUp();
  return held_[vk];
}

void Keys::CatchUp() {
  const Context* c = Current();
  const std::uint64_t handled = c ? c->handled : 0;
  if (caughtUp_ && handled == handledAt_ && !readAfresh_) return;
  caughtUp_ = true;
  handledAt_ = handled;
  // Only the raw input (no sent message runs): the keys that came since the
  // messages were last handled, in the order they came.
  MSG m;
  while (PeekMessageW(&m, window_, WM_INPUT, WM_INPUT, PM_REMOVE | PM_QS_INPUT)) {
    int vk = 0;
    bool down = false;
    if (KeyOf(reinterpret_cast<HRAWINPUT>(m.lParam), vk, down)) Change(vk, down, false);
    DefWindowProcW(m.hwnd, m.message, m.wParam, m.lParam);
  }
  if (readAfresh_) {
    readAfresh_ = false;
    // A key found held that raw input never said went down was held before
    // the record began: held, not pressed. One found up is up.
    for (int vk = 1; vk < 256; ++vk) {
      if (!watched_[vk] && !held_[vk]) continue;
      const bool down = (GetAsyncKeyState(vk) & 0x8000) != 0;
      if (down != held_[vk]) held_[vk] = down;
    }
  }
  // What the catch-up found reaches the core from the loop, not from inside
  // its query.
  if (activityDue_) {
    activityDue_ = false;
    PostMessageW(window_, kKeyPoll, 0, 0);
  }
}

void Keys::Change(int vk, bool down, bool tell) {
  // A key's repeats are no news.
  if (down == held_[vk]) return;
  held_[vk] = down;
  if (down) pressed_[vk] = true;
  if (!watched_[vk]) return;
  if (tell) {
    Activity(vk);
  } else {
    activityDue_ = true;
  }
}

void Keys::RawInput(HRAWINPUT input) {
  int vk = 0;
  bool down = false;
  if (KeyOf(input, vk, down)) Change(vk, down, true);
}

void Keys::Poll() {
  if (Context* c = Current(); c && c->keys) c->keys->KeyActivity();
}

void Keys::Forget() {
  // A key's going down after this is news even though no going up was seen.
  for (int vk = 1; vk < 256; ++vk)
    if (held_[vk]) held_[vk] = false;
  readAfresh_ = true;
}

void Keys::Activity(int vk) {
  if (!watched_[vk]) return;
  if (Context* c = Current(); c && c->keys) c->keys->KeyActivity();
}

}  // namespace host::win32
