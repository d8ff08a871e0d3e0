#pragma once
// The program's modal dialog (the version dialog): a fixed border with a
// title and a close box, above the always-on-top game window, off the
// taskbar, centred on the primary monitor with its frame. Its labels and its
// buttons are the system's own controls, so that the dialog manager gives
// Enter to the default button and Tab between the buttons; the picture and
// the rule are drawn by the dialog.
#include <memory>

#include "host/host.h"

namespace host::win32 {

std::unique_ptr<Dialog> MakeDialog(const DialogDescription& description, DialogEvents& events);

}  // namespace host::win32
