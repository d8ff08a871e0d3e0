#pragma once
// Window names for X11, from the UTF-8 text the toolkit names its windows
// with. The program also defines Xlib's XmbTextListToTextProperty on top of
// this (names.cpp); the build exports it, so the toolkit's calls reach it
// first.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::x11 {

// Fills `text` as Xlib's Xutf8TextListToTextProperty would, where the UTF-8
// strings hold only what STRING holds as Latin-1 bytes (printable ASCII,
// tabs, line ends and Latin-1's letters and signs) and `style` asks for
// STRING or the standard ICCCM choice; returns false, touching nothing,
// otherwise. Made without Xlib's locale tables. The value is the caller's to
// free with XFree.
bool StringTextProperty(char** list, int count, XICCEncodingStyle style, XTextProperty* text);

}  // namespace host::x11
