#include "core/runtime.h"

#include <cstdlib>

#include "core/keys.h"
#include "core/toplevel.h"

namespace core {
namespace {

std::shared_ptr<RandomSource>& RandomSlot() {
  static std::shared_ptr<RandomSource> source = std::make_shared<FixedRandom>();
  return source;
}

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

Single FixedRandom::Next() {
  // splitmix64: small, fast, and the same sequence in every run.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  ++draws;
  // 24 bits fill a float's mantissa exactly, so the value is always below 1.
  return static_cast<Single>(z >> 40) * (1.0f / 16777216.0f);
}

void SetRandomSource(std::shared_ptr<RandomSource> source) {
  RandomSlot() = source ? std::move(source) : std::make_shared<FixedRandom>();
}
Single Rnd() { return RandomSlot()->Next(); }

void MsgBox(const std::string& text) { Host().MessageBox(App::Title(), text); }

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
