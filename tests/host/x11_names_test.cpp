// Window names from the toolkit's UTF-8 whatever the locale: made without
// Xlib's locale tables byte for byte as Xlib makes them from UTF-8, for the
// text they are made for, and by Xlib's UTF-8 conversion for the rest. The
// tests run in the C locale, whose own encoding is ASCII.
#include <dlfcn.h>

#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cases.h"

// Xlib's macros clash with other headers' names: it comes after all of them.
#include "host/x11/names.h"

#include <X11/Xatom.h>

namespace {

using Convert = int (*)(Display*, char**, int, XICCEncodingStyle, XTextProperty*);

struct Made {
  int status = -1;
  Atom encoding = 0;
  int format = 0;
  std::string bytes;  // nitems bytes, and the NUL after them
};

Made Make(Convert convert, std::vector<std::string> strings, XICCEncodingStyle style) {
  std::vector<char*> list;
  for (std::string& s : strings) list.push_back(s.data());
  XTextProperty text{};
  Made made;
  made.status = convert(nullptr, list.data(), static_cast<int>(list.size()), style, &text);
  if (made.status == Success && text.value) {
    made.encoding = text.encoding;
    made.format = text.format;
    made.bytes.assign(reinterpret_cast<const char*>(text.value), text.nitems + 1);
    XFree(text.value);
  }
  return made;
}

Convert Xlib() { return reinterpret_cast<Convert>(dlsym(RTLD_NEXT, "XmbTextListToTextProperty")); }

// Only what the program makes itself, never handed on to Xlib.
int MadeHere(Display*, char** list, int count, XICCEncodingStyle style, XTextProperty* text) {
  return host::x11::StringTextProperty(list, count, style, text) ? Success : -1;
}

TEST(WindowNames, TheProgramsOwnConversionIsTheOneEveryCallerFinds) {
  // The toolkit's plugin calls through the process's global lookup.
  const auto found = reinterpret_cast<Convert>(dlsym(RTLD_DEFAULT, "XmbTextListToTextProperty"));
  ASSERT_NE(Xlib(), nullptr);
  EXPECT_EQ(found, &XmbTextListToTextProperty);
  EXPECT_NE(found, Xlib());
}

struct StringCase {
  const char* name;
  std::vector<std::string> strings;  // UTF-8
  XICCEncodingStyle style;
  std::string latin1;  // the property's bytes, the NUL after the last string included
};

class StringNames : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringNames, AreLatin1AsXlibMakesThemFromUtf8) {
  const StringCase& c = GetParam();
  ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  const Made xlib = Make(&Xutf8TextListToTextProperty, c.strings, c.style);
  const Made own = Make(&XmbTextListToTextProperty, c.strings, c.style);
  ASSERT_EQ(xlib.status, Success);
  EXPECT_EQ(own.status, xlib.status);
  EXPECT_EQ(own.encoding, static_cast<Atom>(XA_STRING));
  EXPECT_EQ(own.encoding, xlib.encoding);
  EXPECT_EQ(own.format, xlib.format);
  EXPECT_EQ(support::Escaped(own.bytes), support::Escaped(c.latin1));
  EXPECT_EQ(support::Escaped(own.bytes), support::Escaped(xlib.bytes));
  // And made here, not by Xlib.
  EXPECT_EQ(Make(&MadeHere, c.strings, c.style).status, Success);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StringNames,
    ::testing::Values(StringCase{"TheGamesTitle", {"Form1"}, XStdICCTextStyle, std::string("Form1\0", 6)},
                      StringCase{"AnEmptyTitle", {""}, XStdICCTextStyle, std::string("\0", 1)},
                      StringCase{"SeveralWithTabsLineEndsAndAnEmptyOne",
                                 {"a b\tc", "", "d\ne~"},
                                 XStdICCTextStyle,
                                 std::string("a b\tc\0\0d\ne~\0", 12)},
                      StringCase{"AskedForAsString", {"Qt Selection Owner for quibbet"}, XStringStyle,
                                 std::string("Qt Selection Owner for quibbet\0", 31)},
                      // Not the UTF-8 bytes taken one by one for Latin-1, as
                      // Xlib's own conversion takes them in this locale.
                      StringCase{"Latin1Letters", {"Grüße"}, XStdICCTextStyle, std::string("Gr\xFC\xDF" "e\0", 6)},
                      StringCase{"Latin1FirstAndLast", {"\u00A0©", "ÿ"}, XStringStyle,
                                 std::string("\xA0\xA9\0\xFF\0", 5)}),
    support::CaseName{});

TEST(WindowNames, AnythingButTextThatStringHoldsAskedForAsStringIsLeftToXlib) {
  std::string japanese = "バージョン情報", latinA = "Łódź", control = "a\x01" "b", del = "a\x7f",
              c1 = "a\u0085", cut = "Gr\xC3", notUtf8 = "Gr\xFC" "e", overlong = "\xC1\xBF", plain = "Form1";
  const struct {
    char* text;
    XICCEncodingStyle style;
  } cases[] = {
      {japanese.data(), XStdICCTextStyle}, {japanese.data(), XStringStyle},    {latinA.data(), XStdICCTextStyle},
      {control.data(), XStdICCTextStyle},  {del.data(), XStdICCTextStyle},      {c1.data(), XStdICCTextStyle},
      {cut.data(), XStdICCTextStyle},      {notUtf8.data(), XStdICCTextStyle},  {overlong.data(), XStdICCTextStyle},
      {plain.data(), XCompoundTextStyle},  {plain.data(), XTextStyle},          {plain.data(), XUTF8StringStyle},
  };
  for (const auto& c : cases) {
    char* list[] = {c.text};
    XTextProperty text{};
    EXPECT_FALSE(host::x11::StringTextProperty(list, 1, c.style, &text))
        << support::Escaped(c.text) << " in style " << c.style;
    EXPECT_EQ(text.value, nullptr);
  }
  char* none[] = {nullptr};
  XTextProperty text{};
  EXPECT_FALSE(host::x11::StringTextProperty(none, 0, XStdICCTextStyle, &text));
  EXPECT_FALSE(host::x11::StringTextProperty(none, 1, XStdICCTextStyle, &text));
}

}  // namespace
