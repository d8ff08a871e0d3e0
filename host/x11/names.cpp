// Window names in Xlib's own text format, from UTF-8 whatever the locale.
//
// The toolkit names every X window it makes twice: in UTF-8 for today's
// window managers and, through Xlib's XmbTextListToTextProperty, for the
// older ones. It hands that call its own local 8-bit text, which on Unix is
// UTF-8 whatever the locale says, while Xlib reads it in the locale's
// encoding: in the C locale (a fresh system has no LANG) the version
// dialog's Japanese name became Latin-1 mojibake. The program defines the
// function itself and exports it, so that the toolkit's calls find it ahead
// of Xlib's, and converts from UTF-8 as Xlib's Xutf8TextListToTextProperty
// does, which names Latin-1 text as STRING and the rest as COMPOUND_TEXT in
// every locale.
//
// Text that STRING holds is answered here, byte for byte as Xlib answers it:
// the first conversion through Xlib loads and parses its locale tables
// (locale.alias, locale.dir, the locale's XLC_LOCALE), several files read
// and a good part of all the program does before its first frame
// (docs/performance.md), to name the toolkit's clipboard window and the
// game's "Form1".
#include "host/x11/names.h"

#include <cstdlib>
#include <string>

#include <X11/Xatom.h>

namespace host::x11 {
namespace {

// Appends the Latin-1 bytes of the UTF-8 string `s` to `out`, when every
// character is one that STRING holds: printable ASCII, a tab, a line end, or
// U+00A0 to U+00FF. False for any other text, malformed UTF-8 included.
bool AppendLatin1(const char* s, std::string& out) {
  for (auto* at = reinterpret_cast<const unsigned char*>(s); *at; ++at) {
    const unsigned char c = *at;
    if ((c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n') {
      out += static_cast<char>(c);
      continue;
    }
    // U+00A0 to U+00FF are 0xC2 0xA0..0xBF and 0xC3 0x80..0xBF.
    if ((c != 0xC2 && c != 0xC3) || (at[1] & 0xC0) != 0x80) return false;
    const unsigned char latin1 = static_cast<unsigned char>(((c & 0x03) << 6) | (at[1] & 0x3F));
    if (latin1 < 0xA0) return false;
    out += static_cast<char>(latin1);
    ++at;
  }
  return true;
}

}  // namespace

bool StringTextProperty(char** list, int count, XICCEncodingStyle style, XTextProperty* text) {
  if (!list || count <= 0 || !text || (style != XStdICCTextStyle && style != XStringStyle)) return false;
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    if (!list[i] || !AppendLatin1(list[i], bytes)) return false;
    bytes += '\0';
  }
  // As Xlib lays it out: each string ended by a NUL, the last one not
  // counted in nitems; the caller frees it with XFree, which is free().
  auto* value = static_cast<unsigned char*>(std::malloc(bytes.size()));
  if (!value) return false;
  bytes.copy(reinterpret_cast<char*>(value), bytes.size());
  text->value = value;
  text->encoding = XA_STRING;
  text->format = 8;
  text->nitems = bytes.size() - 1;
  return true;
}

}  // namespace host::x11

extern "C" __attribute__((used, visibility("default"))) int XmbTextListToTextProperty(Display* display, char** list,
                                                                                      int count,
                                                                                      XICCEncodingStyle style,
                                                                                      XTextProperty* text) {
  if (host::x11::StringTextProperty(list, count, style, text)) return Success;
  return Xutf8TextListToTextProperty(display, list, count, style, text);
}
