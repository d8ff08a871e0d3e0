#include "host/qt/keys_focus.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include "host/qt/toolkit_x11.h"
#include "host/x11/keys.h"

namespace host::qt {
namespace {

int VkFromQtKey(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    default: return -1;
  }
}

class FocusKeys : public QObject, public KeyFeed {
 public:
  explicit FocusKeys(std::function<void()> activity) : activity_(std::move(activity)) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  }
  KeyState Query(int vk) override { return keys_.Query(vk); }
  bool IsHeld(int vk) override { return keys_.IsHeld(vk); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
      auto* ke = static_cast<QKeyEvent*>(e);
      const int vk = VkFromQtKey(ke->key());
      if (vk >= 0 && !ke->isAutoRepeat()) {
        if (e->type() == QEvent::KeyPress ? keys_.Down(vk) : keys_.Up(vk)) activity_();
      }
    } else if (e->type() == QEvent::ApplicationDeactivate) {
      // Releases that happen elsewhere are never seen: forget what was held.
      keys_.AllUp();
      activity_();
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  KeyTable keys_;
  std::function<void()> activity_;
};

// The X11 feed, seeing every event of the toolkit's connection; the toolkit
// sees them all as ever.
class DesktopKeys : public KeyFeed, public QAbstractNativeEventFilter {
 public:
  explicit DesktopKeys(std::unique_ptr<x11::XInputKeys> keys) : keys_(std::move(keys)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~DesktopKeys() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }
  KeyState Query(int vk) override { return keys_->Query(vk); }
  bool IsHeld(int vk) override { return keys_->IsHeld(vk); }
  void ThreadWasAway() override { keys_->ThreadWasAway(); }
  bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
    keys_->Take(message);
    return false;
  }

 private:
  std::unique_ptr<x11::XInputKeys> keys_;
};

}  // namespace

std::unique_ptr<KeyFeed> MakeX11Keys(std::function<void()> activity) {
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto x = x11::MakeXInputKeys(ToolkitConnection(), std::move(activity));
  if (!x) return nullptr;
  return std::make_unique<DesktopKeys>(std::move(x));
}

std::unique_ptr<KeyFeed> MakeDesktopKeys(std::function<void()> activity) {
  if (auto x = MakeX11Keys(activity)) return x;
  return MakeFocusKeys(std::move(activity));
}

std::unique_ptr<KeyFeed> MakeFocusKeys(std::function<void()> activity) {
  return std::make_unique<FocusKeys>(std::move(activity));
}

}  // namespace host::qt
