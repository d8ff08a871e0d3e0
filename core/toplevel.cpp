/*
 * Queues windows that were drawn on and turns each into one composed frame for the host, whose
 * events come back through the same object. MarkDirty adds a window to a list shared by all of
 * them, ShowDirtyFrames empties it through ShowFrame, and put sends the difference from shown_.
 * That copy must match what the host's window holds, so it is updated after a successful put and
 * dropped after a failed one.
 */
#include "core/toplevel.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/current.h"
#include "core/units.h"
#include "core/surface.h"

namespace core {
namespace {

std::vector<TopLevel*>& DirtyWindows() {
  static std::vector<TopLevel*> dirty;
  return dirty;
}

void Forget(TopLevel* w) {
  auto& dirty = DirtyWindows();
  dirty.erase(std::remove(dirty.begin(), dirty.end(), w), dirty.end());
}

class FramesBeforeTheLoopWaits : public host::LoopEvents {
 public:
  void FramesDue() override { ShowDirtyFrames(); }
};

host::Rect HostRect(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

host::FrameView ViewOf(const Image& frame) { return {frame.bits(), frame.width(), frame.height(), frame.stride()}; }

host::LoopEvents& FrameLoopEvents() {
  static FramesBeforeTheLoopWaits events;
  return events;
}

// The host receives *this before the members after window_ are constructed, which relies on its
// promise not to call a listener from inside a core call.
TopLevel::TopLevel(Surface& owner) : owner_(owner), window_(Host().MakeWindow(*this, owner.Name())) {}

// The list holds plain pointers, so a dying window has to leave it before the next
// ShowDirtyFrames.
TopLevel::~TopLevel() { Forget(this); }

void TopLevel::ShapeChanged(const std::optional<Region>& shape) {
  // No shape means the whole window, while an empty region passes an empty list and shows nothing.
  if (!shape) return window_->SetShape(nullptr);
  std::vector<host::Rect> rects;
  for (const Rect& r : *shape) rects.push_back(HostRect(r));
  window_->SetShape(&rects);
}

void TopLevel::MarkDirty() {
  if (window_->PaintsItself()) return window_->Repaint();
  // The flag keeps a window in the list once, however often it is drawn on between frames.
  if (dirty_) return;
  dirty_ = true;
  DirtyWindows().push_back(this);
}

void TopLevel::ShowFrame() {
  // Leaving the list here is what ends the loop in ShowDirtyFrames, also for a hidden window.
  if (dirty_) Forget(this);
  dirty_ = false;
  if (!window_->Visible()) {
    composer_.Reset();
    shown_ = Image();
    return;
  }
  composer_.Compose(owner_);
  put();
}

void TopLevel::put() {
  const Image& frame = composer_.Frame();
  // No copy to compare with (none put yet, the window hidden or exposed since):
  // the whole frame.
  const bool onlyChanges = !shown_.isNull() && shown_.size() == frame.size();
  const Rect area = onlyChanges ? Differing(shown_, frame) : frame.rect();
  // Rows are copied whole because outside the box both frames already agree: a box at y 10, height
  // 3, refreshes rows 10 to 12.
  if (window_->PutFrame(ViewOf(frame), HostRect(area))) {
    if (!onlyChanges) {
      shown_ = frame;
    } else if (!area.isEmpty()) {
      // The rows of the box, whole: one copy of a few hundred bytes.
      std::memcpy(shown_.row(area.y), frame.row(area.y),
                  static_cast<std::size_t>(area.height) * static_cast<std::size_t>(frame.bytesPerLine()));
    }
    return;
  }
  shown_ = Image();
  // A window that cannot take frames this way paints them after all.
  if (window_->PaintsItself()) window_->Repaint();
}

void TopLevel::Exposed() {
  // The window has lost its pixels: the whole frame goes again, whatever the
  // frame last put.
  shown_ = Image();
  // A clean frame is put again without composing.
  if (composer_.Frame().isNull() || dirty_) {
    ShowFrame();
  } else {
    put();
  }
}

host::FrameView TopLevel::Paint() {
  // Kept in a member because the returned view only points at its pixels.
  painted_ = ComposeFrame(owner_);
  return ViewOf(painted_);
}

void TopLevel::Pressed(int button, int shift, host::PointF at) {
  const HitTarget t = FindIn(owner_, PointF{at.x, at.y});
  const auto& handler = t.label ? t.label->onMouseDown : t.surface->onMouseDown;
  if (!handler) return;
  // Handlers take twips: 10 pixels arrive as 150.
  handler(button, shift, static_cast<Single>(t.at.x * Screen::TwipsPerPixelX()),
          static_cast<Single>(t.at.y * Screen::TwipsPerPixelY()));
}

void TopLevel::DoubleClicked(host::PointF at) {
  const HitTarget t = FindIn(owner_, PointF{at.x, at.y});
  const std::function<void()>& handler = t.label ? t.label->onDblClick : t.surface->onDblClick;
  if (handler) handler();
}

void TopLevel::CloseRequested() {
  if (owner_.onCloseRequest) {
    owner_.onCloseRequest();
  } else {
    window_->Close();
  }
}

void ShowDirtyFrames() {
  auto& dirty = DirtyWindows();
  while (!dirty.empty()) dirty.back()->ShowFrame();
}

}  // namespace core
