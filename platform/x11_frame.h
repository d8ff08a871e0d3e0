#pragma once
// A window's frame put straight into its X window, on the toolkit's own
// connection: one image request a frame, no reply awaited. The toolkit's
// own way (paint into its backing store, then flush that) costs a server
// round trip in every frame and several copies; for a 32 x 32 frame that is
// most of what showing it costs.
#include <QImage>
#include <QRect>

class QWidget;

namespace platform {

// Whether frames can be put this way here: the toolkit talks to an X server
// whose screen is 24-bit TrueColor with pixels laid out as the toolkit's
// 32-bit images are, and draws at one device pixel a pixel. Elsewhere (no X
// server, or a scaled display) the toolkit paints the frame itself.
bool CanPutFramesToX11();

// Puts the pixels of `area` (the whole frame, or a part of it) where they lie
// in `frame`, with `frame` at the top-left of the widget's X window; an empty
// area sends nothing. False when the window is not there to take it (not yet
// created, or not of the screen's depth), in which case nothing was sent.
bool PutFrameToX11(QWidget& window, const QImage& frame, const QRect& area);

// Asks the server about the widget's new X window at once, so that its first
// frame, put as soon as it is mapped, need not wait for the answer.
void AskAboutX11Window(QWidget& window);

}  // namespace platform
