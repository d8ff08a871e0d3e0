#include "core/runtime.h"

#include <cstdlib>

#include "core/keys.h"
#include "core/toplevel.h"

namespace core {
namespace {

std::string& TitleText() {
  static std::string title;
  return title;
}

}  // namespace

void UseHost(host::Host& host) {
  SetCurrentHost(host);
  host.SetLoopEvents(&FrameLoopEvents());
  host.SetKeyEvents(&KeyActivityEvents());
}

void DoEvents() {
  // What was drawn is shown first, as a repaint waiting in the queue would be.
  ShowDirtyFrames();
  Host().ProcessEvents(false);
}

void WaitForEvents() { Host().ProcessEvents(true); }

void Sleep(Long ms) {
  Host().Sleep(ms);
  KeysAfterSleep();
}

void MsgBox(const std::string& text) { Host().ShowMessage(App::Title(), text); }

void End(int code) {
  Host().Exit(code);
  std::_Exit(code);
}

namespace Screen {
// The window system's pixels are device-independent at 96 per inch, whatever
// the display's scale: a twip is always a fifteenth of one.
Long WidthPixels() {
  const std::vector<host::Monitor> all = Host().Monitors();
  return all.empty() ? 1024 : all[0].geometry.width;
}
Long WidthTwips() { return static_cast<Long>(WidthPixels() * TwipsPerPixelX()); }
Long WorkAreaHeightPixels() {
  const std::vector<host::Monitor> all = Host().Monitors();
  return all.empty() ? 768 : all[0].workAreaHeight;
}
}  // namespace Screen

namespace App {
std::string Path() { return Host().Program().folder; }
std::string EXEName() { return Host().Program().name; }
std::string Title() { return TitleText(); }
void SetTitle(std::string title) { TitleText() = std::move(title); }
}  // namespace App

}  // namespace core
