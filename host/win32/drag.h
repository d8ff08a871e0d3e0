#pragma once
// The window's drag by the mouse: the system's own move loop, started as a
// press on a title bar would start it, once the pointer has left the
// system's drag threshold with the button held; a release before that is a
// click. The user's full-window-drag setting is switched on for the move
// only for this session of theirs, never in their profile, and put back on
// every way out: the move's end, the program's end in the middle of it, a
// crash.
namespace host::win32 {

class Win32Window;

void Drag(Win32Window& window);

// Puts the user's setting back if a drag changed it; safe from any thread.
void RestoreDragSetting();
// Puts it back also when the program crashes. Once per process.
void RestoreDragSettingOnCrash();

}  // namespace host::win32
