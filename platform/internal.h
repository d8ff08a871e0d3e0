#pragma once
// What the platform's own parts share about surfaces; not for the layers above.
#include <optional>
#include <string>

#include <QRegion>

#include "surface.h"

namespace platform {

struct SurfaceAccess {
  static Surface* FromHwnd(HWND hwnd);
  static Surface* FromHdc(HDC hdc);
  static void SetShape(Surface& s, std::optional<QRegion> shape);
  static std::optional<QRegion>& Clip(Surface& s) { return s.clip_; }
  static HBRUSH& Brush(Surface& s) { return s.brush_; }
  static QImage& Image(Surface& s) { return s.image_; }
  static void Changed(Surface& s) { s.changed(); }
  static const std::vector<Surface::Child>& Children(const Surface& s) { return s.children_; }
  static QRect Geometry(const Surface& s) { return s.geometry(); }
  static QRect Geometry(const Label& l) { return l.geom_; }
};

// A colour 0x00BBGGRR (system colours resolved) as the toolkit's pixel.
QRgb ToQRgb(Long color);
// Sets every pixel of `area` that lies in the image to `color`.
void Fill(QImage& image, const QRegion& area, Long color);

// A brush that every device context holds until another is selected; it is
// not one of the program's objects and is never counted or deleted.
constexpr HBRUSH kStockBrush = 0x7FFF0001;
// The colour of a brush, or White for the stock brush and unknown handles.
Long BrushColor(HBRUSH brush);

// Where on the screen the latest mouse press on one of the program's windows
// was made, in the toolkit's pixels; a drag started by that press follows the
// pointer from there, however late the press is handled.
QPoint& LastPressOnScreen();

// The X display the toolkit talks to, or null where it does not use X11.
struct _XDisplay* ToolkitDisplay();
// Its name, as a second connection to the same server would open it; empty
// where there is none.
std::string ToolkitDisplayName();

}  // namespace platform
