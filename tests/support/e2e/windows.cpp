#include "windows.h"

#include <algorithm>

namespace e2e {

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

bool WindowInfo::HasState(const std::string& atom) const {
  return std::find(netWmState.begin(), netWmState.end(), atom) != netWmState.end();
}

bool WindowInfo::Decorated() const {
  if (frameExtents && std::any_of(frameExtents->begin(), frameExtents->end(), [](long e) { return e != 0; }))
    return true;
  return frameGeometry.width != geometry.width || frameGeometry.height != geometry.height;
}

std::ostream& operator<<(std::ostream& os, const WindowInfo& w) {
  os << "window 0x" << std::hex << w.id << std::dec << " '" << w.title << "' pid " << w.pid << " at "
     << w.geometry << (w.viewable ? " viewable" : " not viewable")
     << (w.overrideRedirect ? " override-redirect" : "") << " frame " << w.frameGeometry << " extents";
  if (w.frameExtents)
    for (long e : *w.frameExtents) os << " " << e;
  else
    os << " none";
  os << " state";
  for (const auto& s : w.netWmState) os << " " << s;
  os << " type";
  for (const auto& t : w.windowType) os << " " << t;
  return os;
}

}  // namespace e2e
