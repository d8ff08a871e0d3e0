// Keys, waiting, unloading and dragging: the desktop services the forms use.
#include <cmath>

#include "core/desktop.h"
#include "core/forms.h"
#include "core/keys.h"
#include "core/runtime.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"

using core::GetAsyncKeyState;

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
    {core::VK_UP, 8}, {core::VK_RIGHT, 6}, {core::VK_DOWN, 2}, {core::VK_LEFT, 4}};

struct KeyPair {
  int first, second;
  Long code;
};
constexpr KeyPair kPairs[] = {{core::VK_UP, core::VK_RIGHT, 9},
                              {core::VK_UP, core::VK_LEFT, 7},
                              {core::VK_DOWN, core::VK_RIGHT, 3},
                              {core::VK_DOWN, core::VK_LEFT, 1}};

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
  core::DoEvents();
  core::Sleep(static_cast<Long>(std::nearbyint(ms)));
}

void RGN_ProcUnloadOthers(const std::string& name) {
  // Unloading changes the collection: walk a copy, in its order.
  const std::vector<core::Form*> forms = core::Forms();
  for (core::Form* f : forms)
    if (f->Loaded() && f->FormName() != name) core::Unload(*f);
}

// There is no full-window-drag setting to save and restore on this desktop:
// windows always move whole.
void RGN_ProcDragWindow(core::Window& form) { core::DragWindow(form); }

bool KeyEnter() { return RGN_ProcKey(core::VK_RETURN); }
bool KeyEscape() { return RGN_ProcKey(core::VK_ESCAPE); }
bool KeySpace() { return RGN_ProcKey(core::VK_SPACE); }
Long KeyDirection() { return RGN_ProcKeyDirection(); }
void RGN_Wait(double ms) { RGN_ProcWait(ms); }
void RGN_UnloadOthers(const std::string& name) { RGN_ProcUnloadOthers(name); }
void RGN_DragWindow(core::Window& form) { RGN_ProcDragWindow(form); }

void SetTopMost(core::Window& form) { core::SetTopMost(form, true); }
