#include "host/qt/toolkit_x11.h"

#include <QGuiApplication>

namespace host::qt {
namespace {

// The toolkit's X11 interface, or null where it does not run on X11. Asked
// for at every frame put, and the toolkit's lookup is dearer than the put
// itself: it is looked up once per application object, which it outlives.
QNativeInterface::QX11Application* ToolkitX11() {
  static const QGuiApplication* askedOf = nullptr;
  static QNativeInterface::QX11Application* x11 = nullptr;
  auto* app = qGuiApp;
  if (app != askedOf) {
    askedOf = app;
    x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  }
  return x11;
}

}  // namespace

::_XDisplay* ToolkitDisplay() {
  auto* x11 = ToolkitX11();
  return x11 ? x11->display() : nullptr;
}

xcb_connection_t* ToolkitConnection() {
  auto* x11 = ToolkitX11();
  return x11 ? x11->connection() : nullptr;
}

}  // namespace host::qt
