#include "core/gdi.h"

#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/handles.h"
#include "core/surface.h"
#include "core/pixels.h"

namespace core {
namespace {

// A brush that every device context holds until another is selected; it is
// not one of the program's objects and is never counted or deleted.
constexpr HBRUSH kStockBrush = 0x7FFF0001;

struct Brush {
  Long color;
};
// Regions are kept with how far they were moved: a sprite's outline is made
// from the one kept for its data and moved into place several times a tick,
// and a move that moved its rectangles each time would cost a pass over them.
using Object = std::variant<MovedRegion, Brush>;

struct ObjectTable {
  // A handful of objects live at once (a frame's regions, a brush), made and
  // deleted several times a tick: a list walked from the end costs less than
  // a hash map's node for every object.
  std::vector<std::pair<Long, Object>> objects;
  Long next = 1;
  std::size_t failedDeletes = 0;

  std::pair<Long, Object>* Find(Long h) {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
      if (it->first == h) return &*it;
    return nullptr;
  }
  Long Add(Object obj) {
    // Handles are reused only after the counter wraps, so a stale handle kept
    // by mistake does not silently name a new object.
    for (;;) {
      Long h = next;
      next = next == std::numeric_limits<Long>::max() - 0x10000 ? 1 : next + 1;
      if (h != kStockBrush && !Find(h)) {
        objects.emplace_back(h, std::move(obj));
        return h;
      }
    }
  }
  // Pointers from Region and BrushAt last until the next Add or Erase.
  MovedRegion* Region(Long h) {
    auto* e = Find(h);
    return e ? std::get_if<MovedRegion>(&e->second) : nullptr;
  }
  Brush* BrushAt(Long h) {
    auto* e = Find(h);
    return e ? std::get_if<Brush>(&e->second) : nullptr;
  }
  bool Erase(Long h) {
    auto* e = Find(h);
    if (!e) return false;
    if (e != &objects.back()) *e = std::move(objects.back());
    objects.pop_back();
    return true;
  }
};

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}

int Complexity(const Region& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The colour of a brush, or White for the stock brush and unknown handles.
Long BrushColor(HBRUSH brush) {
  if (Brush* b = Table().BrushAt(brush)) return b->color;
  return White;
}

// Regions made from region data, by where the data lies; each keeps a copy of
// the bytes, so data changed or freed at the same address is never mistaken
// for what was there.
class RegionsFromData {
 public:
  const Region* Find(const char* data, std::size_t size) const {
    const auto it = made_.find(data);
    if (it == made_.end() || it->second.bytes.size() != size ||
        std::memcmp(it->second.bytes.data(), data, size) != 0)
      return nullptr;
    return &it->second.region;
  }
  void Keep(const char* data, std::size_t size, const Region& region) {
    // The game reads a few dozen blocks; anything more is not worth keeping.
    if (made_.size() >= 256) made_.clear();
    made_[data] = {std::string(data, size), region};
  }

 private:
  struct Made {
    std::string bytes;
    Region region;
  };
  std::unordered_map<const char*, Made> made_;
};

RegionsFromData& MadeBefore() {
  static RegionsFromData regions;
  return regions;
}

}  // namespace

HRGN ExtCreateRegion(const XFORM* xform, std::uint32_t count, const void* data) {
  if (xform) {
    const bool identity = xform->eM11 == 1.0f && xform->eM22 == 1.0f && xform->eM12 == 0.0f &&
                          xform->eM21 == 0.0f && xform->eDx == 0.0f && xform->eDy == 0.0f;
    if (!identity) return 0;
  }
  if (!data || count < sizeof(RGNDATAHEADER)) return 0;
  const auto* header = static_cast<const RGNDATAHEADER*>(data);
  if (header->dwSize != sizeof(RGNDATAHEADER) || header->iType != RDH_RECTANGLES) return 0;
  const std::uint64_t room = (count - sizeof(RGNDATAHEADER)) / sizeof(RECT);
  if (header->nCount > room) return 0;
  const auto* bytes = static_cast<const char*>(data);
  const std::size_t used = sizeof(RGNDATAHEADER) + std::size_t{header->nCount} * sizeof(RECT);
  // The sprites' outlines are made anew from the same data every tick, and
  // joining the rectangles one by one costs more than comparing the bytes.
  if (const Region* known = MadeBefore().Find(bytes, used)) return Table().Add(MovedRegion{*known, {}});
  const auto* rects = reinterpret_cast<const RECT*>(bytes + sizeof(RGNDATAHEADER));
  Region region;
  for (std::uint32_t i = 0; i < header->nCount; ++i) {
    const RECT& r = rects[i];
    if (r.right < r.left || r.bottom < r.top) return 0;
    if (r.right == r.left || r.bottom == r.top) continue;
    region |= Rect::FromEdges(r.left, r.top, r.right, r.bottom);
  }
  MadeBefore().Keep(bytes, used, region);
  return Table().Add(MovedRegion{std::move(region), {}});
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  Region region;
  if (right > left && bottom > top) region = Region(Rect::FromEdges(left, top, right, bottom));
  return Table().Add(MovedRegion{std::move(region), {}});
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  ObjectTable& t = Table();
  MovedRegion* d = t.Region(dest);
  const MovedRegion* a = t.Region(src1);
  const MovedRegion* b = t.Region(src2);
  if (!d || !a || !b || mode != RGN_OR) return ERROR_REGION;
  // Joined where b lies: only a's rectangles are moved for it. `dest` may be
  // either source. A sprite that lies wholly above or below the others (the
  // usual case on a canvas) is added to their rectangles without the general
  // merge.
  Region joined = a->PlacedFrom(b->offset);
  joined |= b->shape;
  *d = MovedRegion{std::move(joined), b->offset};
  return Complexity(d->shape);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  MovedRegion* r = Table().Region(rgn);
  if (!r) return ERROR_REGION;
  r->offset += Point{dx, dy};
  return Complexity(r->shape);
}

int SetWindowRgn(HWND hwnd, HRGN rgn, bool /*redraw: a reshaped window is shown anew anyway*/) {
  Surface* s = SurfaceOfWindow(hwnd);
  if (!s) return 0;
  if (rgn == 0) {
    SurfaceAccess::SetShape(*s, std::nullopt);
    return 1;
  }
  ObjectTable& t = Table();
  MovedRegion* r = t.Region(rgn);
  if (!r) return 0;
  // Moved in place where the rectangles are the region's own.
  Region shape = std::move(r->shape);
  shape.translate(r->offset);
  t.Erase(rgn);
  SurfaceAccess::SetShape(*s, std::move(shape));
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
  Surface* s = SurfaceOfWindow(hwnd);
  MovedRegion* r = Table().Region(rgn);
  if (!s || !r || !s->Shape()) return ERROR_REGION;
  *r = MovedRegion{*s->Shape(), {}};
  return Complexity(r->shape);
}

int SelectClipRgn(HDC hdc, HRGN rgn) {
  Surface* s = SurfaceOfDeviceContext(hdc);
  if (!s) return ERROR_REGION;
  if (rgn == 0) {
    SurfaceAccess::Clip(*s).reset();
    return SIMPLEREGION;
  }
  const MovedRegion* r = Table().Region(rgn);
  if (!r) return ERROR_REGION;
  SurfaceAccess::Clip(*s) = *r;  // the context keeps its own copy
  return Complexity(r->shape);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush || brush->lbStyle != BS_SOLID) return 0;
  return Table().Add(Brush{brush->lbColor});
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  Surface* s = SurfaceOfDeviceContext(hdc);
  if (!s) return 0;
  if (obj != kStockBrush && !Table().BrushAt(obj)) return 0;
  HBRUSH& current = SurfaceAccess::Brush(*s);
  HBRUSH previous = current == 0 ? kStockBrush : current;
  current = obj;
  return previous;
}

bool FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
  Surface* s = SurfaceOfDeviceContext(hdc);
  const MovedRegion* r = Table().Region(rgn);
  if (!s || !r || (brush != kStockBrush && !Table().BrushAt(brush))) return false;
  Region area = r->Placed();
  if (const auto& clip = SurfaceAccess::Clip(*s)) area &= clip->Placed();
  Fill(SurfaceAccess::Image(*s), area, BrushColor(brush));
  SurfaceAccess::Changed(*s);
  return true;
}

bool DeleteObject(HGDIOBJ obj) {
  if (obj == kStockBrush) return true;
  ObjectTable& t = Table();
  if (!t.Erase(obj)) {
    ++t.failedDeletes;
    return false;
  }
  return true;
}

std::size_t LiveObjectCount() { return Table().objects.size(); }
std::size_t FailedDeleteCount() { return Table().failedDeletes; }

bool RegionPixels(HRGN rgn, Region* out) {
  const MovedRegion* r = Table().Region(rgn);
  if (!r) return false;
  if (out) *out = r->Placed();
  return true;
}

}  // namespace core
