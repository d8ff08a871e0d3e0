#include "platform/keys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace platform {
namespace {

bool InRange(int vk) { return vk >= 0 && vk < 256; }

std::shared_ptr<KeySource>& Slot() {
  static std::shared_ptr<KeySource> source = std::make_shared<ScriptedKeys>();
  return source;
}

std::function<void()>& Listener() {
  static std::function<void()> listener;
  return listener;
}

int VkFromQtKey(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    default: return -1;
  }
}

// Sees only what reaches the program's own windows: the best there is where
// the window system offers no global keyboard state.
class FocusKeys : public QObject, public KeySource {
 public:
  FocusKeys() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  }
  bool IsHeld(int vk) override { return keys_.IsHeld(vk); }
  bool TakePressed(int vk) override { return keys_.TakePressed(vk); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
      auto* ke = static_cast<QKeyEvent*>(e);
      const int vk = VkFromQtKey(ke->key());
      if (vk >= 0 && !ke->isAutoRepeat()) {
        if (e->type() == QEvent::KeyPress) {
          keys_.Hold(vk);
        } else {
          keys_.Release(vk);
        }
      }
    } else if (e->type() == QEvent::ApplicationDeactivate) {
      // Releases that happen elsewhere are never seen: forget what was held.
      keys_.ReleaseAll();
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  // The window's key events play the keyboard as a script would.
  ScriptedKeys keys_;
};

}  // namespace

bool ScriptedKeys::IsHeld(int vk) {
  ++queries;
  return InRange(vk) && held_[vk];
}
bool ScriptedKeys::TakePressed(int vk) {
  if (!InRange(vk)) return false;
  const bool p = pressed_[vk];
  pressed_[vk] = false;
  return p;
}
void ScriptedKeys::Hold(int vk) {
  if (!InRange(vk)) return;
  held_[vk] = true;
  pressed_[vk] = true;
  NotifyKeyActivity();
}
void ScriptedKeys::Release(int vk) {
  if (!InRange(vk)) return;
  held_[vk] = false;
  NotifyKeyActivity();
}
void ScriptedKeys::Tap(int vk) {
  if (!InRange(vk)) return;
  pressed_[vk] = true;
  NotifyKeyActivity();
}
void ScriptedKeys::ReleaseAll() {
  for (bool& h : held_) h = false;
  NotifyKeyActivity();
}

std::unique_ptr<KeySource> MakeFocusKeySource() { return std::make_unique<FocusKeys>(); }

void UseDesktopKeyboard() {
  // Chosen by the platform the toolkit runs on, never by the environment:
  // with its Wayland platform an X display may be there too (XWayland), but
  // it sees none of the keys typed into Wayland windows, the game's own
  // included.
  std::shared_ptr<KeySource> source = MakeX11KeySource();
  if (!source) source = MakeFocusKeySource();
  SetKeySource(std::move(source));
}

void SetKeySource(std::shared_ptr<KeySource> source) {
  Slot() = source ? std::move(source) : std::make_shared<ScriptedKeys>();
}

void KeysAfterSleep() { Slot()->ThreadWasAway(); }

void SetKeyActivityListener(std::function<void()> listener) { Listener() = std::move(listener); }
void NotifyKeyActivity() {
  // A copy, so that a listener may replace itself while it runs.
  if (const std::function<void()> listener = Listener()) listener();
}

Integer GetAsyncKeyState(int vk) {
  const KeySource::State k = Slot()->Query(vk);
  return static_cast<Integer>((k.held ? 0x8000 : 0) | (k.pressed ? 1 : 0));
}

bool KeyIsDown(int vk) { return Slot()->IsHeld(vk); }

}  // namespace platform
