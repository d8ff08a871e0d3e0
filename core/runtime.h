#pragma once
// The run time's services: the host it runs on, the event pump, time, the
// message box and the end of the program, and the facts about the screen and
// the program.
#include <string>

#include "core/current.h"
#include "core/types.h"
#include "core/units.h"
#include "host/host.h"

namespace core {

// The one host the run time runs on: set once at start by app/ (a test's
// main sets the test host), before anything else of the run time is used.
// Host() gives it (current.h).
void UseHost(host::Host& host);

// Handles the events that are waiting now, then returns.
void DoEvents();
// Waits for an event and handles it, with what else is waiting: a modal
// form's loop.
void WaitForEvents();

// Blocks the calling thread; nothing else runs meanwhile.
void Sleep(Long ms);

// A modal box with the text and an OK button, titled with the program's
// title (App::Title).
void MsgBox(const std::string& text);
// The process ends at once: no unload handler runs. Never returns.
[[noreturn]] void End(int code = 0);
// The exit status after a fatal failure has been shown.
constexpr int kFatalExitCode = host::kFatalExitCode;

// Facts about the screen, in the form run time's units.
namespace Screen {
Long WidthTwips();
Long WidthPixels();
// The height of the desktop's work area: the screen without panels.
Long WorkAreaHeightPixels();
}  // namespace Screen

// Facts about the program.
namespace App {
// The folder of the executable, without a trailing "/" unless it is the root;
// empty when it cannot be found.
std::string Path();
// The executable's name without its extension.
std::string EXEName();
// The program's title, as app/ names it (SetTitle).
std::string Title();
void SetTitle(std::string title);
}  // namespace App

}  // namespace core
