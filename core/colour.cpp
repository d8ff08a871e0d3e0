#include "core/colour.h"

namespace core {

Long ResolveColor(Long color) {
  if ((static_cast<std::uint32_t>(color) & 0x80000000u) == 0) return color & 0x00FFFFFF;
  // System colours: the window colour is white, everything else this program
  // uses of them is the window-text black.
  return static_cast<std::uint32_t>(color) == 0x80000005u ? White : 0;
}

}  // namespace core
