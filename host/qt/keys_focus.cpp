/*
 * Answers which keys are down, by virtual-key number, through one of two feeds behind the same
 * interface. One filters the application's own key events into a table and answers from that; the
 * other hands native events, and the moments the event loop wakes or is about to wait, to an
 * XInput reader and passes queries on to it. MakeDesktopKeys tries the X11 feed first and falls
 * back to the filter when it gets null. Both hook into the application object, so it must exist
 * before a feed is made.
 */
#include "host/qt/keys_focus.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include "host/qt/choose.h"
#include "host/qt/toolkit_x11.h"
#include "host/x11/keys.h"

namespace host::qt {
namespace {

// Return and Enter both become 13, so the key table can't tell them apart. A key not listed gives
// -1, which eventFilter drops before it reaches the table.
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

class FocusKeys : public QObject, public QtKeyFeed {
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
      // Auto-repeat can deliver releases for a key that is still held; let in, they would mark it
      // up too early.
      if (vk >= 0 && !ke->isAutoRepeat()) {
        // A filter on the application sees one press again for each object it is delivered to, so
        // this can run several times per keystroke; activity_ runs only when the table returns
        // true.
        if (e->type() == QEvent::KeyPress ? keys_.Down(vk) : keys_.Up(vk)) activity_();
      }
    } else if (e->type() == QEvent::ApplicationDeactivate) {
      // Releases that happen elsewhere are never seen: forget what was held.
      keys_.AllUp();
      // Runs even if no key was held.
      activity_();
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  KeyTable keys_;
  std::function<void()> activity_;
};

// The X11 feed, seeing every event of the toolkit's connection (the toolkit
// sees them all as ever), told when the event loop wakes and when it is about
// to wait.
class DesktopKeys : public QtKeyFeed, public QAbstractNativeEventFilter {
 public:
  DesktopKeys(std::unique_ptr<x11::XInputKeys> keys, std::function<bool()> ticksRunning)
      : keys_(std::move(keys)), ticksRunning_(std::move(ticksRunning)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())) {
      // Live as long as the feed: disconnected with it.
      awake_ = QObject::connect(d, &QAbstractEventDispatcher::awake, [this] { keys_->LoopAwake(); });
      aboutToBlock_ = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock,
                                       [this] { keys_->BeforeTheLoopWaits(ticksRunning_ && ticksRunning_()); });
    }
  }
  // The two connections and the filter all reach keys_ through this object, so they are undone
  // before the members go. The application may already have been destroyed, hence the check.
  ~DesktopKeys() override {
    QObject::disconnect(awake_);
    QObject::disconnect(aboutToBlock_);
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }
  DesktopKeys(const DesktopKeys&) = delete;
  DesktopKeys& operator=(const DesktopKeys&) = delete;
  KeyState Query(int vk) override { return keys_->Query(vk); }
  bool IsHeld(int vk) override { return keys_->IsHeld(vk); }
  void ThreadWasAway() override { keys_->ThreadWasAway(); }
  // X window ids are 32 bits wide, so the narrowing loses nothing.
  void WindowMade(std::uintptr_t window) override { keys_->WindowMade(static_cast<std::uint32_t>(window)); }
  bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
    keys_->Take(message);
    return false;
  }

 private:
  std::unique_ptr<x11::XInputKeys> keys_;
  std::function<bool()> ticksRunning_;
  QMetaObject::Connection awake_, aboutToBlock_;
};

}  // namespace

// The platform and connection checks come before TakeDisplayCheck, so failing them leaves that
// connection for the caller to close.
std::unique_ptr<QtKeyFeed> MakeX11Keys(std::function<void()> activity, std::function<bool()> ticksRunning) {
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  xcb_connection_t* toolkit = ToolkitConnection();
  if (!toolkit) return nullptr;
  // The connection that found the display answering, or one of the same
  // display as the toolkit's.
  xcb_connection_t* own = TakeDisplayCheck();
  if (!own) own = x11::ConnectToTheSameDisplay(ToolkitDisplay());
  auto x = x11::MakeXInputKeys(toolkit, own, std::move(activity));
  if (!x) return nullptr;
  return std::make_unique<DesktopKeys>(std::move(x), std::move(ticksRunning));
}

std::unique_ptr<QtKeyFeed> MakeDesktopKeys(std::function<void()> activity, std::function<bool()> ticksRunning) {
  // `activity` is copied here because the fallback below still needs it.
  if (auto x = MakeX11Keys(activity, std::move(ticksRunning))) return x;
  return MakeFocusKeys(std::move(activity));
}

std::unique_ptr<QtKeyFeed> MakeFocusKeys(std::function<void()> activity) {
  return std::make_unique<FocusKeys>(std::move(activity));
}

}  // namespace host::qt
