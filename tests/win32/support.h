#pragma once
// What the Windows host's tests share: a host made through the seam for each
// test, listeners that record what the host told them, a pump that waits for
// a condition (never for a fixed time), and input sent as the hardware's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
// In either order with the seam: none of its names is a macro of the
// system's headers.
#include <windows.h>

namespace win32_test {

struct Press {
  int button, shift;
  host::PointF at;
};

class RecordingWindow : public host::WindowEvents {
 public:
  std::vector<Press> presses;
  int doubleClicks = 0, closeRequests = 0, exposes = 0;
  std::function<void(const Press&)> onPress;
  // The frame an Expose puts again, whole, as the core would.
  host::Window* window = nullptr;
  std::vector<std::uint32_t> frame;
  int width = 0, height = 0;

  void Pressed(int button, int shift, host::PointF at) override {
    presses.push_back({button, shift, at});
    if (onPress) onPress(presses.back());
  }
  void DoubleClicked(host::PointF) override { ++doubleClicks; }
  void CloseRequested() override { ++closeRequests; }
  void Exposed() override {
    ++exposes;
    if (window && !frame.empty()) window->PutFrame(View(), {0, 0, width, height});
  }
  host::FrameView Paint() override { return View(); }
  host::FrameView View() const { return {frame.data(), width, height, width}; }
};

class CountingTimer : public host::TimerEvents {
 public:
  int fired = 0;
  std::function<void()> onFire;
  void Fired() override {
    ++fired;
    if (onFire) onFire();
  }
};

class CountingKeys : public host::KeyEvents {
 public:
  int activity = 0;
  void KeyActivity() override { ++activity; }
};

class CountingLoop : public host::LoopEvents {
 public:
  int due = 0;
  void FramesDue() override { ++due; }
};

// A host for each test, made as the program makes it.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Handles events until `done` holds or `within` has passed; whether it held.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within = std::chrono::seconds(5));
  // A borderless, topmost 32 x 32 window off the taskbar, shown at (x, y)
  // with `frame` in it, as the game's is.
  std::unique_ptr<host::Window> GameWindow(RecordingWindow& events, int x, int y, const std::string& title);

  std::unique_ptr<host::Host> host_;
  CountingLoop loop_;
  CountingKeys keys_;
};

// This thread's top-level window of the class (and title, unless empty).
HWND ThreadWindow(const wchar_t* className, const std::string& title = {});
HWND WindowTitled(const std::string& title);
// The screen's pixels per inch; and a length of the seam's pixels in the
// screen's at that density, as a dialog is laid out.
int ScreenDpi();
int AtScreenDpi(int pixels);
COLORREF PixelAt(HWND window, int x, int y);
// A frame of `width` x `height` whose every pixel differs from its neighbours.
std::vector<std::uint32_t> TestFrame(int width, int height, std::uint32_t seed = 0);
// GDI's colour for a frame pixel 0xAARRGGBB.
COLORREF ColourOf(std::uint32_t pixel);

// Input as if from the devices, for whichever window is under the pointer
// or has the focus.
void MovePointer(int x, int y);
void Button(DWORD flag);  // MOUSEEVENTF_LEFTDOWN and the like
void Key(WORD vk, bool down);

// Runs this test program again with `argument` and gives its exit code.
int RunSelf(const std::string& argument);

}  // namespace win32_test
