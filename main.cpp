// Starts the form run time and loads the start-up form.
#include <QApplication>

#include "game/Form1.h"
#include "platform/keys.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::SetProcessPolicy();
  // The program ends through its menu or a double-click, never because its
  // last visible window (a dialog, say) closed.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::UseDesktopKeyboard();
  Form1 form;
  form.Form_Load();
  return QApplication::exec();
}
