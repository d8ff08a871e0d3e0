#pragma once
// What a window shows: its own image with its children composed over it.
#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"
#include "core/region.h"

namespace core {

class Label;
class Surface;

// The window's image with its visible children over it, bottom first: each
// child inside its parent's box and shape and inside its own shape, each
// label's text over whatever lies under it. The surfaces' own images are left
// as they are, since the game reads them back.
Image ComposeFrame(const Surface& window);

// The box around the pixels where two frames of one size differ; empty when
// none does.
Rect Differing(const Image& a, const Image& b);

// Where a press at `at` (in `window`'s pixels) lands: the topmost visible
// child whose box and shape hold it, searched inside too, else the window.
// A child takes a press only inside its shape, and a press stops at the
// first child it lands on, handled or not.
struct HitTarget {
  Surface* surface;
  Label* label;
  PointF at;  // in the target's own pixels
};
HitTarget FindIn(Surface& window, PointF at);

// The same frame, composed again and again for one window: what lies under
// the lowest child that changed since the previous frame is kept composed, so
// a tick that moves the figures copies the still maze instead of composing
// its every span again. Surfaces and labels stamp each change of their look
// (internal.h); a layer whose stamp is as it was shows as it did.
class FrameComposer {
 public:
  // The window's frame as ComposeFrame makes it; valid until the next call.
  const Image& Compose(const Surface& window);
  // The frame last composed; null before the first and after Reset.
  const Image& Frame() const { return frame_; }
  // Forgets the frames, and their memory.
  void Reset();

 private:
  struct Layer {
    const void* id;
    std::uint64_t stamp;
    bool operator==(const Layer&) const = default;
  };
  Image frame_;
  Image base_;  // the window's image with its lowest baseCount_ children
  std::size_t baseCount_ = 0;
  std::vector<Layer> baseKey_;
  std::uint64_t baseImage_ = 0;
  std::vector<Layer> last_, now_;  // the previous frame's children, and this one's
  std::uint64_t lastImage_ = 0;
  Region whole_;  // the frame's box, the clip of the window's children
};

}  // namespace core
