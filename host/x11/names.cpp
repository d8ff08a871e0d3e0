// Window names in Xlib's own text format, without Xlib's locale tables.
//
// The toolkit names every X window it makes twice: in UTF-8 for today's
// window managers and, through Xlib's XmbTextListToTextProperty, in the
// encoding of the user's locale for the older ones. The first call of that
// function loads and parses Xlib's locale tables (locale.alias, locale.dir,
// the locale's XLC_LOCALE), several files read and a good part of all the
// program does before its first frame (docs/performance.md), to name the
// toolkit's clipboard window and the game's "Form1", which are plain ASCII. The program defines the function itself and exports it, so that
// the toolkit's calls find it ahead of Xlib's: plain ASCII asked for as
// STRING (or as the standard ICCCM choice, which is STRING wherever the text
// is Latin-1) is answered here, byte for byte as Xlib answers it; anything
// else goes on to Xlib, which loads its tables then.
#include "host/x11/names.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include <X11/Xatom.h>

namespace host::x11 {
namespace {

// Printable ASCII, tabs and line ends: text that every locale Xlib knows
// spells with the same bytes, and that STRING holds as it stands. Gives its
// length, or -1 for any other text.
long PlainLength(const char* s) {
  const char* at = s;
  for (; *at; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if ((c < 0x20 || c > 0x7E) && c != '\t' && c != '\n') return -1;
  }
  return at - s;
}

}  // namespace

bool PlainTextProperty(char** list, int count, XICCEncodingStyle style, XTextProperty* text) {
  if (!list || count <= 0 || !text || (style != XStdICCTextStyle && style != XStringStyle)) return false;
  std::size_t size = 0;
  for (int i = 0; i < count; ++i) {
    const long length = list[i] ? PlainLength(list[i]) : -1;
    if (length < 0) return false;
    size += static_cast<std::size_t>(length) + 1;
  }
  // As Xlib lays it out: each string ended by a NUL, the last one not
  // counted in nitems; the caller frees it with XFree, which is free().
  auto* value = static_cast<char*>(std::malloc(size));
  if (!value) return false;
  char* at = value;
  for (int i = 0; i < count; ++i) at = stpcpy(at, list[i]) + 1;
  text->value = reinterpret_cast<unsigned char*>(value);
  text->encoding = XA_STRING;
  text->format = 8;
  text->nitems = size - 1;
  return true;
}

}  // namespace host::x11

extern "C" __attribute__((used, visibility("default"))) int XmbTextListToTextProperty(Display* display, char** list,
                                                                                      int count,
                                                                                      XICCEncodingStyle style,
                                                                                      XTextProperty* text) {
  if (host::x11::PlainTextProperty(list, count, style, text)) return Success;
  using Convert = int (*)(Display*, char**, int, XICCEncodingStyle, XTextProperty*);
  static const auto xlib = reinterpret_cast<Convert>(dlsym(RTLD_NEXT, "XmbTextListToTextProperty"));
  return xlib ? xlib(display, list, count, style, text) : XLocaleNotSupported;
}
