// Starts the form run time and loads the start-up form.
#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "art/icon.h"
#include "game/Form1.h"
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
  if (!platform::ChooseWindowSystem(argc, argv)) return 1;
  platform::ChooseEventLoop();
  QApplication app(argc, argv);
  platform::SetProcessPolicy();
  NameTheProgramOnTheDesktop();
  // The program ends through its menu or a double-click, never because its
  // last visible window (a dialog, say) closed.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::UseDesktopKeyboard();
  Form1 form;
  form.Form_Load();
  return QApplication::exec();
}
