#include "host/win32/keys.h"

#include "host/win32/context.h"

namespace host::win32 {
namespace {

constexpr USHORT kGenericDesktop = 0x01, kKeyboard = 0x06;
// Where raw input is refused, the core is woken at the pace of the game's
// fastest tick, as if nothing could sleep.
constexpr UINT kPollMs = 60;

bool InRange(int vk) { return vk > 0 && vk < 256; }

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
  const SHORT s = GetAsyncKeyState(vk);
  const KeyState k{(s & 0x8000) != 0, (s & 1) != 0 || kept_[vk]};
  kept_[vk] = false;
  return k;
}

bool Keys::IsHeld(int vk) {
  if (!InRange(vk)) return false;
  watched_[vk] = true;
  const SHORT s = GetAsyncKeyState(vk);
  if (s & 1) kept_[vk] = true;
  return (s & 0x8000) != 0;
}

void Keys::RawInput(HRAWINPUT input) {
  RAWINPUT raw;
  UINT size = sizeof raw;
  if (GetRawInputData(input, RID_INPUT, &raw, &size, sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1)) return;
  if (raw.header.dwType != RIM_TYPEKEYBOARD) return;
  const int vk = raw.data.keyboard.VKey;
  if (!InRange(vk)) return;
  const bool down = (raw.data.keyboard.Flags & RI_KEY_BREAK) == 0;
  if (down == down_[vk]) return;
  down_[vk] = down;
  Activity(vk);
}

void Keys::Poll() {
  if (Context* c = Current(); c && c->keys) c->keys->KeyActivity();
}

void Keys::Forget() {
  for (bool& d : down_) d = false;
}

void Keys::Activity(int vk) {
  if (!watched_[vk]) return;
  if (Context* c = Current(); c && c->keys) c->keys->KeyActivity();
}

}  // namespace host::win32
