// Starts the form run time and loads the start-up form.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>

#include "art/icon.h"
#include "art/pictures.h"
#include "app/command_line.h"
#include "app/wiring.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "platform/surface.h"
#include "platform/windowsystem.h"

namespace {

// Docks, switchers and taskbars match a window to the desktop entry by these
// names, and show its icon; the window's title stays the game's own.
void NameTheProgramOnTheDesktop() {
  QGuiApplication::setApplicationName(QStringLiteral("quibbet"));
  QGuiApplication::setDesktopFileName(QStringLiteral("quibbet"));
  const platform::Picture icon(art::kIconSide, art::kIconSide, art::IconColors().data());
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.Image())));
}

}  // namespace

int main(int argc, char** argv) {
  const app::CommandLine line = app::ReadCommandLine(argc, argv);
  if (line.exitCode) return *line.exitCode;

  if (!platform::ChooseWindowSystem(argc, argv)) return 1;
  platform::ChooseEventLoop();
  platform::LoadNoInputMethod();
  platform::StartNoSessionBus();
  platform::HoldEndingSignals();
  QApplication app(argc, argv);
  platform::SetProcessPolicy();
  NameTheProgramOnTheDesktop();
  // The program ends through End (its menu, a double-click, the end of the
  // session), never because its last visible window (a dialog, say) closed.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::UseDesktopKeyboard();
  app::Game game;
  // The display may go away under the game, taking no window's close with
  // it: the place it had then is kept all the same.
  platform::SetXServerLostHandler([&game] { game.menu.SavePlace(); });
  Form1& form = game.form;
  if (line.place) {
    // X11 counts a minus offset from the edge of the whole desktop; the
    // window is one maze across.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const app::Place& p = *line.place;
    form.PlaceForThisRun(p.fromRight ? desktop.x() + desktop.width() - art::kMazeSide - p.x : p.x,
                         p.fromBottom ? desktop.y() + desktop.height() - art::kMazeSide - p.y : p.y);
  }
  form.Form_Load();
  return QApplication::exec();
}
