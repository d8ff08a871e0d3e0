#include "host/x11/frame_put.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include <xcb/xcb.h>

namespace host::x11 {
namespace {

bool HostIsLittleEndian() {
  const std::uint32_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// A frame's pixel is 0xffRRGGBB in the host's byte order; a 24-bit
// TrueColor pixel stored in 32 bits, in the server's image byte order, is the
// same bytes when the orders agree (the top byte is no part of the pixel).
bool SetupFits(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const auto order = HostIsLittleEndian() ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
  if (setup->image_byte_order != order) return false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == 24) return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  return false;
}

bool VisualFits(xcb_connection_t* c, xcb_visualid_t visual) {
  for (auto s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem; xcb_screen_next(&s))
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == visual)
          return d.data->depth == 24 && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                 v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
  return false;
}

// Per window: whether its pixels are laid out as the frames are, or the
// question still out. The toolkit makes its plain windows with the screen's
// own visual, so this holds wherever the screens' do.
struct WindowFit {
  std::optional<xcb_get_window_attributes_cookie_t> asked;
  bool fits = false;
};

std::unordered_map<xcb_window_t, WindowFit>& Fits() {
  static std::unordered_map<xcb_window_t, WindowFit> fits;
  return fits;
}

// The window's entry, the question sent when the window is first seen.
WindowFit& Fit(xcb_connection_t* c, xcb_window_t w) {
  const auto [at, first] = Fits().try_emplace(w);
  if (first) at->second.asked = xcb_get_window_attributes(c, w);
  return at->second;
}

// Asked once per window: when it is made, or else when its first frame is put.
bool WindowFits(xcb_connection_t* c, xcb_window_t w) {
  WindowFit& fit = Fit(c, w);
  if (fit.asked) {
    if (xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, *fit.asked, nullptr)) {
      fit.fits = VisualFits(c, a->visual);
      std::free(a);
    }
    fit.asked.reset();
  }
  return fit.fits;
}

// One graphics context serves every window of the screen's depth.
xcb_gcontext_t Gc(xcb_connection_t* c, xcb_window_t w) {
  static xcb_gcontext_t gc = 0;
  if (gc == 0) {
    gc = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, gc, w, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  }
  return gc;
}

// A connection's maximum never changes once known, and asking takes the
// connection's lock at every put. A connection that broke before it was
// first asked answers 0, and is asked again.
std::size_t MaximumRequestWords(xcb_connection_t* c) {
  static xcb_connection_t* known = nullptr;
  static std::size_t words = 0;
  if (c != known || words == 0) {
    words = xcb_get_maximum_request_length(c);
    known = words == 0 ? nullptr : c;
  }
  return words;
}

}  // namespace

bool CanPutFrames(xcb_connection_t* c) {
  if (!c || !SetupFits(c)) return false;
  for (auto s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem; xcb_screen_next(&s))
    if (!VisualFits(c, s.data->root_visual)) return false;
  return true;
}

void AskAboutWindow(xcb_connection_t* c, std::uint32_t w) {
  if (c && w != 0) Fit(c, w);
}

Put PutFrame(xcb_connection_t* c, std::uint32_t w, const FrameView& frame, Rect area, int scale) {
  // Nothing sent on a dead connection ever fails: the toolkit would go on
  // handling the events it still holds, each putting a frame, for ever.
  if (xcb_connection_has_error(c)) return Put::kConnectionLost;
  if (scale < 1 || !WindowFits(c, w)) return Put::kNotHere;
  const int left = std::max(area.x, 0), top = std::max(area.y, 0);
  const int across = std::min(area.x + area.width, frame.width) - left;
  const int down = std::min(area.y + area.height, frame.height) - top;
  if (across <= 0 || down <= 0) return Put::kDone;
  // In the window's device pixels.
  const int width = across * scale, height = down * scale;
  const std::size_t line = static_cast<std::size_t>(width) * 4;
  // Rows of the frame's whole width at one device pixel a pixel go from its
  // pixels as they lie; the rows of a narrower part, or of an enlarged one,
  // are gathered first, a few hundred bytes a tick at one device pixel a
  // pixel.
  // The buffer only grows: every pixel of the part is written before it is
  // sent, so a larger part than the last needs no zeros first.
  static std::unique_ptr<std::uint32_t[]> gathered;
  static std::size_t room = 0;
  const bool whole = scale == 1 && across == frame.width && frame.stride == frame.width;
  if (!whole) {
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (pixels > room) {
      gathered = std::make_unique_for_overwrite<std::uint32_t[]>(pixels);
      room = pixels;
    }
    std::uint32_t* to = gathered.get();
    for (int y = top; y < top + down; ++y) {
      const std::uint32_t* from = frame.Row(y) + left;
      if (scale == 1) {
        std::memcpy(to, from, line);
        to += width;
        continue;
      }
      std::uint32_t* row = to;
      for (int x = 0; x < across; ++x, to += scale) std::fill_n(to, scale, from[x]);
      for (int again = 1; again < scale; ++again, to += width) std::memcpy(to, row, line);
    }
  }
  const auto rowAt = [&](int y) -> const std::uint8_t* {
    if (whole) return reinterpret_cast<const std::uint8_t*>(frame.Row(top + y));
    return reinterpret_cast<const std::uint8_t*>(gathered.get()) + static_cast<std::size_t>(y) * line;
  };
  // A request holds at most the server's maximum length: larger frames go in
  // bands of whole rows. The game's 32 x 32 frame is one request.
  const std::size_t words = MaximumRequestWords(c);
  if (words == 0) return Put::kConnectionLost;
  const std::size_t bytes = words * 4 > 24 ? words * 4 - 24 : 0;
  const int rows = static_cast<int>(std::clamp<std::size_t>(bytes / line, 1, static_cast<std::size_t>(height)));
  for (int y = 0; y < height; y += rows) {
    const int band = std::min(rows, height - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, Gc(c, w), static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(band), static_cast<std::int16_t>(left * scale),
                  static_cast<std::int16_t>(top * scale + y), 0, 24,
                  static_cast<std::uint32_t>(line * static_cast<std::size_t>(band)), rowAt(y));
  }
  xcb_flush(c);
  return Put::kDone;
}

}  // namespace host::x11
