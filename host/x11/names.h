#pragma once
// Window names for X11 made without Xlib's locale tables. The program also
// defines Xlib's XmbTextListToTextProperty on top of this (x11_names.cpp);
// the build exports it, so the toolkit's calls reach it first.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::x11 {

// Fills `text` as Xlib's XmbTextListToTextProperty would, where the strings
// are plain ASCII (printable, tabs, line ends) and `style` asks for STRING
// or the standard ICCCM choice; returns false, touching nothing, otherwise.
// The value is the caller's to free with XFree.
bool PlainTextProperty(char** list, int count, XICCEncodingStyle style, XTextProperty* text);

}  // namespace host::x11
