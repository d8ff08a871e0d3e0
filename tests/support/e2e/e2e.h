#pragma once
// End-to-end harness: a private X server with a real window manager, the
// programs under test started as child processes, and the X server asked
// what it really shows. Every wait is bounded by a deadline; nothing here
// measures time. One header per part:
//   wait.h      deadlines and WaitUntil
//   process.h   child processes and the program's own copy
//   windows.h   what the server says about a window
//   capture.h   pixels read back, and the captures kept
//   session.h   the X server, the window manager, and input through xdotool
//   focus.h     a window of the test's own that takes the focus
//   fixture.h   a test with a session of its own
#include "capture.h"
#include "fixture.h"
#include "focus.h"
#include "process.h"
#include "session.h"
#include "wait.h"
#include "windows.h"
