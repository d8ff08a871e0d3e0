#pragma once
// A modal dialog built by the toolkit from the core's description of it.
#include <functional>
#include <memory>

#include "host/host.h"

class QImage;

namespace host::qt {

// A picture as the toolkit's image (an icon, a dialog's picture).
QImage ImageOf(const Picture& p);

// `pump` lets waiting events through while the dialog is being placed.
std::unique_ptr<Dialog> MakeDialog(const DialogDescription& description, DialogEvents& events,
                                   std::function<void()> pump);

}  // namespace host::qt
