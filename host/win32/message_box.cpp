#include "host/win32/message_box.h"

#include <windows.h>

#include <cstdio>

#include "host/win32/text.h"
#include "host/win32/timer.h"

namespace host::win32 {
namespace {

HHOOK g_hook = nullptr;

// Wine shows a box with MB_TOPMOST as any other window, under the game's
// always-on-top one: the box is put above every window as it first becomes
// active, as Windows itself puts it.
LRESULT CALLBACK OnTop(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE) {
    SetWindowPos(reinterpret_cast<HWND>(w), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    return 0;
  }
  return CallNextHookEx(nullptr, code, w, l);
}

}  // namespace

void ShowMessage(const std::string& program, const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), text.c_str());
  std::fflush(stderr);
  g_hook = SetWindowsHookExW(WH_CBT, OnTop, nullptr, GetCurrentThreadId());
  {
    SystemLoop boxLoop;
    MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(), MB_OK | MB_TOPMOST | MB_SETFOREGROUND | MB_TASKMODAL);
  }
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
}

}  // namespace host::win32
