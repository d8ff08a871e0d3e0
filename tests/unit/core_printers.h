#pragma once
// The core's value types as a failing check prints them.
#include <ostream>

#include "core/geometry.h"
#include "core/region.h"

namespace core {

inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* os) { *os << s.width << " x " << s.height; }
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << "}";
}
inline void PrintTo(const Region& region, std::ostream* os) {
  *os << "Region[";
  for (const Rect& r : region) PrintTo(r, os);
  *os << "]";
}

}  // namespace core
