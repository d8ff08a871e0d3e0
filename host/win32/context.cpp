/*
 * Keeps the process's one context pointer, and settles the timers before the loop listener is told
 * that frames are due.
 */
#include "host/win32/context.h"

namespace host::win32 {
namespace {

Context* g_current = nullptr;

}  // namespace

Context* Current() { return g_current; }
void SetCurrent(Context* context) { g_current = context; }

void FramesDue() {
  if (!g_current) return;
  if (g_current->settleTimers) g_current->settleTimers();
  if (g_current->loop) g_current->loop->FramesDue();
}

}  // namespace host::win32
