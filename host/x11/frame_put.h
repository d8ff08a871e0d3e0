#pragma once
// A window's frame put straight into its X window, on the toolkit's own
// connection: one image request a frame, no reply awaited. The toolkit's
// own way (paint into its backing store, then flush that) costs a server
// round trip in every frame and several copies; for a 32 x 32 frame that is
// most of what showing it costs.
#include <cstdint>

#include "host/host.h"

struct xcb_connection_t;

namespace host::x11 {

// Whether frames can be put this way on the connection: its screens are
// 24-bit TrueColor with pixels laid out as the frames' 32-bit pixels are.
// (Whether the display is scaled, and by how much, is the caller's to ask.)
bool CanPutFrames(xcb_connection_t* c);

// Asks the server about a new X window at once, so that its first frame,
// put as soon as it is mapped, need not wait for the answer.
void AskAboutWindow(xcb_connection_t* c, std::uint32_t window);

enum class Put { kDone, kNotHere, kConnectionLost };
// Puts the pixels of `area` (the whole frame, or a part of it, in frame
// pixels) where they lie in `frame`, with `frame` at the top-left of the X
// window; an empty area sends nothing. Each frame pixel is put as a block of
// `scale` x `scale` device pixels (scale >= 1), as a toolkit enlarges an
// image by whole pixels. kNotHere when the window is not of the screen's
// depth, and kConnectionLost on a dead connection: then nothing was sent.
Put PutFrame(xcb_connection_t* c, std::uint32_t window, const FrameView& frame, Rect area, int scale);

}  // namespace host::x11
