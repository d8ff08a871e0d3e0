// Keys, waiting, unloading and dragging: the desktop services the forms use.
#include <cmath>

#include "platform/desktop.h"
#include "platform/forms.h"
#include "platform/keys.h"
#include "platform/runtime.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"

using platform::GetAsyncKeyState;

bool RGN_ProcKey(int vk) {
  const bool first = GetAsyncKeyState(vk) != 0;
  // The second read drops a press that came between the two, so the next
  // read starts a fresh interval.
  GetAsyncKeyState(vk);
  return first;
}

namespace {

struct SingleKey {
  int vk;
  Long code;
};
// Later entries replace earlier ones, so the order is the priority, lowest first.
constexpr SingleKey kSingles[] = {
    {platform::VK_UP, 8}, {platform::VK_RIGHT, 6}, {platform::VK_DOWN, 2}, {platform::VK_LEFT, 4}};

struct KeyPair {
  int first, second;
  Long code;
};
constexpr KeyPair kPairs[] = {{platform::VK_UP, platform::VK_RIGHT, 9},
                              {platform::VK_UP, platform::VK_LEFT, 7},
                              {platform::VK_DOWN, platform::VK_RIGHT, 3},
                              {platform::VK_DOWN, platform::VK_LEFT, 1}};

}  // namespace

Long RGN_ProcKeyDirection() {
  Long code = 0;
  for (const SingleKey& k : kSingles)
    if (GetAsyncKeyState(k.vk) != 0) code = k.code;
  for (const KeyPair& p : kPairs) {
    const int a = GetAsyncKeyState(p.first);
    const int b = GetAsyncKeyState(p.second);
    if ((a & b) != 0) code = p.code;
  }
  // One more read of each arrow: a press that came during the pair reads must
  // not be reported by the next call.
  for (const SingleKey& k : kSingles) GetAsyncKeyState(k.vk);
  return code;
}

void RGN_ProcWait(double ms) {
  platform::DoEvents();
  platform::Sleep(static_cast<Long>(std::nearbyint(ms)));
}

void RGN_ProcUnloadOthers(const std::string& name) {
  // Unloading changes the collection: walk a copy, in its order.
  const std::vector<platform::Form*> forms = platform::Forms();
  for (platform::Form* f : forms)
    if (f->Loaded() && f->FormName() != name) platform::Unload(*f);
}

// There is no full-window-drag setting to save and restore on this desktop:
// windows always move whole.
void RGN_ProcDragWindow(platform::Window& form) { platform::DragWindow(form); }

bool KeyEnter() { return RGN_ProcKey(platform::VK_RETURN); }
bool KeyEscape() { return RGN_ProcKey(platform::VK_ESCAPE); }
bool KeySpace() { return RGN_ProcKey(platform::VK_SPACE); }
Long KeyDirection() { return RGN_ProcKeyDirection(); }
void RGN_Wait(double ms) { RGN_ProcWait(ms); }
void RGN_UnloadOthers(const std::string& name) { RGN_ProcUnloadOthers(name); }
void RGN_DragWindow(platform::Window& form) { RGN_ProcDragWindow(form); }

void SetTopMost(platform::Window& form) { platform::SetTopMost(form, true); }
