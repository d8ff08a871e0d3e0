// The Linux host: Qt 6 Widgets for the windows, the event loop, the menu and
// the dialog; X11 (host/x11/) for the frame put, the global keys and the
// window manager; POSIX (host/posix/) for signals, files and the program's
// own place.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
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
#include "host/qt/messages.h"
#include "host/qt/monitors.h"
#include "host/qt/toolkit_x11.h"
#include "host/qt/window.h"
#include "host/x11/connection.h"
#include "host/x11/frame_put.h"
#include "host/x11/wm.h"

#include <xcb/xcb.h>

namespace host::qt {
namespace {

EndingEvents* gEndings = nullptr;

// The toolkit's connection and the display's name, taken once the toolkit
// has started: the loss is told from them after the connection is gone, and
// from any of the toolkit's threads.
std::atomic<xcb_connection_t*> gConnection{nullptr};
std::string gDisplayName;
QtMessageHandler gToolkitMessages = nullptr;

// Once the display has gone the toolkit complains of it in lines of its own,
// a different few each time: the program's end says it in one.
void QuietOnceTheDisplayIsGone(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  xcb_connection_t* c = gConnection.load();
  if (c && xcb_connection_has_error(c)) return;
  gToolkitMessages(type, context, text);
}

// Before the program has its forms there is nothing to unload.
void EndSession() {
  if (gEndings) gEndings->SessionEnding();
  std::fflush(nullptr);
  std::_Exit(0);
}

// The toolkit's plainest timer: a firing is one event to this object, with
// none of a signal's dispatch. `running` counts the timers that run: their
// firings query the keys, so the keys need not wake the loop meanwhile.
class QtTimer : public QObject, public Timer {
 public:
  QtTimer(TimerEvents& events, int& running) : events_(events), running_(running) {}
  ~QtTimer() override { Stop(); }
  QtTimer(const QtTimer&) = delete;
  QtTimer& operator=(const QtTimer&) = delete;
  void Start(int ms) override {
    basic_.start(ms, Qt::PreciseTimer, this);
    Running(true);
  }
  void Stop() override {
    basic_.stop();
    Running(false);
  }

 protected:
  void timerEvent(QTimerEvent* e) override {
    if (e->timerId() == basic_.timerId()) {
      events_.Fired();
    } else {
      QObject::timerEvent(e);
    }
  }

 private:
  void Running(bool on) {
    if (on == on_) return;
    on_ = on;
    running_ += on ? 1 : -1;
  }

  TimerEvents& events_;
  int& running_;
  bool on_ = false;
  QBasicTimer basic_;
};

// The toolkit ends the program with exit(1) when it finds its connection
// broken without going through Xlib, which runs the exit handlers: this one
// keeps what must be kept, then ends at once, before the rest of them touch
// the dead connection.
void AtExit() {
  xcb_connection_t* c = gConnection.load();
  if (c && xcb_connection_has_error(c)) DisplayGone();
}

class QtHost : public Host {
 public:
  QtHost(int& argc, char** argv, const ProgramFacts& facts)
      : app_(argc, argv), facts_(facts), program_(posix::FindProgram(facts.name)), files_(facts.name) {
    ReleaseHeldMessages();
    // A write to a server that has gone must come back as an error, which
    // ends the program through DisplayGone, not kill it with SIGPIPE halfway
    // through a request.
    posix::IgnoreBrokenPipes();
    // The toolkit installs X handlers of its own when it connects: these
    // replace them.
    x11::OnConnectionLost(DisplayGone);
    std::atexit(AtExit);
    if (::_XDisplay* d = ToolkitDisplay()) {
      gDisplayName = x11::DisplayName(d);
      gConnection = ToolkitConnection();
      gToolkitMessages = qInstallMessageHandler(QuietOnceTheDisplayIsGone);
    }
    // From here on a lost display ends through DisplayGone.
    EndStartWatch();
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
    keys_ = MakeDesktopKeys(
        [this] {
          if (keyEvents_) keyEvents_->KeyActivity();
        },
        [this] { return runningTimers_ > 0; });
    // The keys may have taken over the display check's connection; it is no
    // longer needed otherwise, now that the toolkit has its own.
    CloseDisplayCheck();
    // Frames go straight to the X server where its screens take the frames'
    // pixels as they are, at a whole number of device pixels a pixel.
    direct_ = ToolkitConnection() && x11::CanPutFrames(ToolkitConnection());
    for (const QScreen* screen : QGuiApplication::screens())
      if (!WholeScale(screen->devicePixelRatio())) direct_ = false;
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(app_.thread()))
      QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] {
        if (loop_) loop_->FramesDue();
      });
  }

  void SetLoopEvents(LoopEvents* events) override { loop_ = events; }
  void SetKeyEvents(KeyEvents* events) override { keyEvents_ = events; }
  void SetEndingEvents(EndingEvents* events) override { gEndings = events; }

  std::unique_ptr<Window> MakeWindow(WindowEvents& events, const std::string& name) override {
    return std::make_unique<QtWindow>(events, name, direct_, [this](std::uintptr_t w) { keys_->WindowMade(w); });
  }
  std::unique_ptr<Timer> MakeTimer(TimerEvents& events) override {
    return std::make_unique<QtTimer>(events, runningTimers_);
  }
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

  std::vector<Monitor> Monitors() override { return DesktopMonitors(); }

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

  QApplication app_;
  ProgramFacts facts_;
  // Taken as the program starts, before anything can replace its file: asked
  // at the exit, /proc would name whatever stands there then, or
  // "quibbet (deleted)".
  ProgramPaths program_;
  posix::Files files_;
  std::unique_ptr<QtKeyFeed> keys_;
  int runningTimers_ = 0;
  bool direct_ = false;
  LoopEvents* loop_ = nullptr;
  KeyEvents* keyEvents_ = nullptr;
};

}  // namespace

void DisplayGone() {
  static bool ran = false;
  if (!ran) {
    ran = true;
    Say("lost display " + gDisplayName + ": its server went away");
    if (gEndings) gEndings->DisplayLost();
  }
  std::fflush(nullptr);
  std::_Exit(kFatalExitCode);
}

}  // namespace host::qt

namespace host {

std::unique_ptr<Host> Make(int& argc, char** argv, const ProgramFacts& facts) {
  const std::string speaker = qt::Speaker(argc, argv, facts.name);
  const std::optional<std::string> platformOption = qt::TakeWindowSystemOptions(argc, argv);
  if (!qt::ChooseWindowSystem(speaker)) return nullptr;
  qt::SortToolkitMessages(speaker, platformOption);
  qt::IgnoreOddScaleFactor();
  qt::ChooseEventLoop();
  qt::LoadNoInputMethod();
  qt::StartNoSessionBus();
  posix::HoldEndingSignals();
  return std::make_unique<qt::QtHost>(argc, argv, facts);
}

}  // namespace host
