#include "host/win32/icon.h"

#include <cstdint>
#include <vector>

namespace host::win32 {

HICON MakeIcon(const Picture& picture, int size) {
  if (picture.width <= 0 || picture.height <= 0 || size <= 0 ||
      picture.pixels.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
    return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!colour) return nullptr;
  auto* out = static_cast<std::uint32_t*>(bits);
  // Nearest neighbour, and every pixel opaque.
  for (int y = 0; y < size; ++y) {
    const int sy = y * picture.height / size;
    for (int x = 0; x < size; ++x) {
      const int sx = x * picture.width / size;
      out[y * size + x] = picture.pixels[static_cast<std::size_t>(sy * picture.width + sx)] | 0xFF000000u;
    }
  }
  // The mask of a colour bitmap with alpha is not used, but must be there.
  const std::vector<std::uint8_t> clear(static_cast<std::size_t>((size + 15) / 16 * 2 * size), 0);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, clear.data());
  ICONINFO icon{TRUE, 0, 0, mask, colour};
  HICON made = mask ? CreateIconIndirect(&icon) : nullptr;
  if (mask) DeleteObject(mask);
  DeleteObject(colour);
  return made;
}

}  // namespace host::win32
