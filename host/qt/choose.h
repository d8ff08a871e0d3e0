#pragma once
// Which window system the program runs on, chosen before the toolkit starts.
#include <optional>
#include <string>

struct xcb_connection_t;

namespace host::qt {

// Who the host's lines on standard error come from: the name the program
// was started by, else `name`.
std::string Speaker(int argc, char** argv, const std::string& name);

// Takes the window system's options that the help lists, -display and
// -platform, out of argv in every spelling (one dash or two, the value in
// the next argument or after "=") and puts their values where the toolkit
// reads them when its command line names none: DISPLAY and QT_QPA_PLATFORM.
// The toolkit itself takes only "-name value" and would pass over the rest.
// An option without its value is left for the toolkit. Returns the option
// as it was spelled ("--platform") when the command line named the
// platform. Call it before the application object exists.
std::optional<std::string> TakeWindowSystemOptions(int& argc, char** argv);

// Picks the toolkit's platform when the user has not (QT_QPA_PLATFORM, which
// -platform sets): X11 wherever an X display is given, XWayland included,
// since only there can the window keep its place, stay on top and read the
// global keyboard; Wayland only where there is no X display. Says on
// standard error, in one line, what a Wayland session costs. Then checks
// that the display answers and has the screen asked for. Returns false,
// having said in one line which display could not be opened, when there is
// none to run on; the toolkit would abort there. On X11 it then watches over
// the toolkit's start-up until EndStartWatch: a server that goes away
// meanwhile ends the program with one line naming the display and
// kFatalExitCode, whatever the toolkit makes of the loss. `speaker` is who
// says it. Call it after TakeWindowSystemOptions, before the application
// object exists.
bool ChooseWindowSystem(const std::string& speaker);

// The host's own handling of a lost display is in place: the watch over the
// toolkit's start-up ends, and what the toolkit wrote to standard error
// meanwhile goes out.
void EndStartWatch();

// One line on standard error, said by the program as ChooseWindowSystem
// named it.
void Say(const std::string& line);

// A scale factor (QT_SCALE_FACTOR) that is not a finite number of at least 1
// is left aside, with one line on standard error: the toolkit would take 0,
// "nan" or -1 and show no window, or one a pixel wide, and "two" it ignores
// without a word. Call it before the application object exists.
void IgnoreOddScaleFactor();

// Closes the connection with which ChooseWindowSystem found that an X display
// answers, kept open until then so that the toolkit's is never the first
// after a moment with no client at all (a bare server resets then). Call it
// once the application object exists; nothing when there is none open.
void CloseDisplayCheck();
// The same connection, handed over to whoever takes it (the X11 keys, which
// need one of their own to the toolkit's display): null when there is none,
// or when it was taken or closed before.
::xcb_connection_t* TakeDisplayCheck();

// Picks the toolkit's own event loop over GLib's when the user has not
// (QT_NO_GLIB): the game wakes once a tick for one timer and a socket, and
// GLib's loop costs more at every wakeup, for sources the game never has.
// Call it before the application object exists.
void ChooseEventLoop();

// The game takes no text, so no input method is loaded, whatever the desktop
// sets for every program (QT_IM_MODULE): finding and loading one costs work
// at every start for the toolkit's default (docs/performance.md), a daemon's
// connection for others, and the game reads the global key state, which no
// input method sees. Call it before the application object exists.
void LoadNoInputMethod();

// Where the desktop has no D-Bus session bus, keeps the toolkit from having
// one started (its accessibility bridge asks D-Bus to autolaunch a daemon,
// which outlives the game). A bus that D-Bus finds at its standard place
// ($XDG_RUNTIME_DIR/bus) is used as ever. Call it before the application
// object exists.
void StartNoSessionBus();

}  // namespace host::qt
