/*
 * Packs the host's held and pressed state of a key into bits 15 and 0, and passes key activity on
 * to one stored listener.
 */
#include "core/keys.h"

#include "core/current.h"

namespace core {
namespace {

std::function<void()>& Listener() {
  static std::function<void()> listener;
  return listener;
}

class Activity : public host::KeyEvents {
 public:
  void KeyActivity() override {
    // A copy, so that a listener may replace itself while it runs.
    if (const std::function<void()> listener = Listener()) listener();
  }
};

}  // namespace

host::KeyEvents& KeyActivityEvents() {
  static Activity activity;
  return activity;
}

void SetKeyActivityListener(std::function<void()> listener) { Listener() = std::move(listener); }

void KeysAfterSleep() { Host().Keys().ThreadWasAway(); }

Integer GetAsyncKeyState(int vk) {
  const host::KeyState k = Host().Keys().Query(vk);
  // A key tapped and let go between two queries gives 1; one held since before the last query
  // gives 0x8000.
  return static_cast<Integer>((k.held ? 0x8000 : 0) | (k.pressed ? 1 : 0));
}

bool KeyIsDown(int vk) { return Host().Keys().IsHeld(vk); }

}  // namespace core
