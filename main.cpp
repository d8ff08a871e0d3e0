// Starts the form run time and loads the start-up form.
#include <QApplication>

#include "game/Form1.h"
#include "platform/ending.h"
#include "platform/keys.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The program ends through End (its menu, a double-click, the end of the
  // session), never because its last visible window (a dialog, say) closed.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::EndSessionOnSignals();
  platform::UseDesktopKeyboard();
  Form1 form;
  form.Form_Load();
  return QApplication::exec();
}
