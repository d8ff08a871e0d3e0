// The Linux host: Qt 6 Widgets for the windows, the event loop, the menu and
// the dialog; X11 (host/x11/) for the frame put, the global keys and the
// window manager; POSIX (host/posix/) for signals, files and the program's
// own place.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBasicTimer>
#include <QEventLoop>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QTimerEvent>

#include "host/host.h"
#include "host/posix/files.h"
#include "host/posix/paths.h"
#include "host/posix/signals.h"
#include "host/qt/choose.h"
#include "host/qt/dialog.h"
#include "host/qt/drag.h"
#include "host/qt/ending.h"
#include "host/qt/keys_focus.h"
#include "host/qt/menu.h"
#include "host/qt/toolkit_x11.h"
#include "host/qt/window.h"
#include "host/x11/connection.h"
#include "host/x11/frame_put.h"
#include "host/x11/wm.h"

#include <xcb/xcb.h>

namespace host::qt {
namespace {

EndingEvents* gEndings = nullptr;

// Before the program has its forms there is nothing to unload.
void EndSession() {
  if (gEndings) gEndings->SessionEnding();
  std::fflush(nullptr);
  std::_Exit(0);
}

// The toolkit's plainest timer: a firing is one event to this object, with
// none of a signal's dispatch.
class QtTimer : public QObject, public Timer {
 public:
  explicit QtTimer(TimerEvents& events) : events_(events) {}
  void Start(int ms) override { basic_.start(ms, Qt::PreciseTimer, this); }
  void Stop() override { basic_.stop(); }

 protected:
  void timerEvent(QTimerEvent* e) override {
    if (e->timerId() == basic_.timerId()) {
      events_.Fired();
    } else {
      QObject::timerEvent(e);
    }
  }

 private:
  TimerEvents& events_;
  QBasicTimer basic_;
};

// The toolkit ends the program with exit(1) when it finds its connection
// broken without going through Xlib, which runs the exit handlers: this one
// keeps what must be kept, then ends at once, before the rest of them touch
// the dead connection.
void AtExit() {
  xcb_connection_t* c = ToolkitConnection();
  if (c && xcb_connection_has_error(c)) DisplayGone();
}

class QtHost : public Host {
 public:
  QtHost(int& argc, char** argv, const ProgramFacts& facts)
      : app_(argc, argv), facts_(facts), program_(posix::FindProgram(facts.name)), files_(facts.name) {
    // A write to a server that has gone must come back as an error, which
    // ends the program through DisplayGone, not kill it with SIGPIPE halfway
    // through a request.
    posix::IgnoreBrokenPipes();
    // The toolkit installs X handlers of its own when it connects: these
    // replace them.
    x11::OnConnectionLost(DisplayGone);
    std::atexit(AtExit);
    posix::TakeEndingSignals([] {
      // The application object stays until the program ends: the program
      // ends from the loop, and the loop is never left.
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { EndSession(); }, Qt::QueuedConnection);
    });
    // Docks, switchers and taskbars match a window to the desktop entry by
    // these names, and show its icon; the window's title stays the game's own.
    QGuiApplication::setApplicationName(QString::fromStdString(facts.name));
    QGuiApplication::setDesktopFileName(QString::fromStdString(facts.name));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(ImageOf(facts.icon))));
    // The program ends through End (its menu, a double-click, the end of the
    // session), never because its last visible window (a dialog, say) closed.
    QApplication::setQuitOnLastWindowClosed(false);
    keys_ = MakeDesktopKeys([this] {
      if (keyEvents_) keyEvents_->KeyActivity();
    });
    // Frames go straight to the X server where its screens take the frames'
    // pixels as they are, at one device pixel a pixel.
    direct_ = ToolkitConnection() && qGuiApp->devicePixelRatio() == 1.0 && x11::CanPutFrames(ToolkitConnection());
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(app_.thread()))
      QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] {
        if (loop_) loop_->FramesDue();
      });
  }

  void SetLoopEvents(LoopEvents* events) override { loop_ = events; }
  void SetKeyEvents(KeyEvents* events) override { keyEvents_ = events; }
  void SetEndingEvents(EndingEvents* events) override { gEndings = events; }

  std::unique_ptr<Window> MakeWindow(WindowEvents& events, const std::string& name) override {
    return std::make_unique<QtWindow>(events, name, direct_);
  }
  std::unique_ptr<Timer> MakeTimer(TimerEvents& events) override { return std::make_unique<QtTimer>(events); }
  std::unique_ptr<Dialog> MakeDialog(const DialogDescription& description, DialogEvents& events) override {
    return qt::MakeDialog(description, events, [this] { Pump(); });
  }

  void ProcessEvents(bool wait) override {
    if (wait) {
      QEventLoop loop;
      loop.processEvents(QEventLoop::WaitForMoreEvents);
    } else {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
  }
  void Run() override { QApplication::exec(); }
  void Sleep(int ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }

  KeyFeed& Keys() override { return *keys_; }

  int PopupMenu(Window& owner, const std::vector<MenuEntry>& entries) override {
    return qt::PopupMenu(dynamic_cast<QtWindow*>(&owner), entries);
  }

  void ShowMessage(const std::string& title, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
  }

  void Drag(Window& window) override {
    if (auto* w = dynamic_cast<QtWindow*>(&window)) qt::Drag(*w, [this] { Pump(); });
  }

  std::vector<Monitor> Monitors() override {
    std::vector<Monitor> all;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return all;
    const QList<QScreen*> screens = QGuiApplication::screens();
    all.push_back(MonitorOf(*primary, screens.size()));
    for (QScreen* s : screens)
      if (s != primary) all.push_back(MonitorOf(*s, screens.size()));
    return all;
  }

  ProgramPaths Program() override { return program_; }
  FileSystem& Files() override { return files_; }

  [[noreturn]] void Exit(int code) override {
    std::fflush(nullptr);
    std::_Exit(code);
  }

 private:
  // What DoEvents does, for the host's own loops.
  void Pump() {
    if (loop_) loop_->FramesDue();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }

  static Monitor MonitorOf(QScreen& screen, qsizetype screens) {
    const QRect g = screen.geometry();
    Monitor m{{g.x(), g.y(), g.width(), g.height()}, screen.availableGeometry().height()};
    // With several monitors the toolkit gives each its whole height: the
    // panels that stand on this one are taken off here.
    ::_XDisplay* d = ToolkitDisplay();
    if (d && screens >= 2) {
      const double scale = screen.devicePixelRatio();
      const Rect device{g.x(), g.y(), static_cast<int>(std::lround(g.width() * scale)),
                        static_cast<int>(std::lround(g.height() * scale))};
      m.workAreaHeight = x11::WorkAreaHeight(d, device, scale);
    }
    return m;
  }

  QApplication app_;
  ProgramFacts facts_;
  ProgramPaths program_;
  posix::Files files_;
  std::unique_ptr<KeyFeed> keys_;
  bool direct_ = false;
  LoopEvents* loop_ = nullptr;
  KeyEvents* keyEvents_ = nullptr;
};

}  // namespace

void DisplayGone() {
  static bool ran = false;
  if (!ran) {
    ran = true;
    if (gEndings) gEndings->DisplayLost();
  }
  std::fflush(nullptr);
  std::_Exit(kFatalExitCode);
}

}  // namespace host::qt

namespace host {

std::unique_ptr<Host> Make(int& argc, char** argv, const ProgramFacts& facts) {
  if (!qt::ChooseWindowSystem(argc, argv, facts.name)) return nullptr;
  qt::ChooseEventLoop();
  qt::LoadNoInputMethod();
  qt::StartNoSessionBus();
  posix::HoldEndingSignals();
  return std::make_unique<qt::QtHost>(argc, argv, facts);
}

}  // namespace host
