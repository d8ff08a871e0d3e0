// Window names made without Xlib's locale tables: byte for byte what Xlib
// makes, for the text they are made for, and Xlib's for the rest.
#include <dlfcn.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cases.h"

// Xlib's macros clash with other headers' names: it comes after all of them.
#include "host/x11/names.h"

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
  return host::x11::PlainTextProperty(list, count, style, text) ? Success : -1;
}

TEST(WindowNames, TheProgramsOwnConversionIsTheOneEveryCallerFinds) {
  // The toolkit's plugin calls through the process's global lookup.
  const auto found = reinterpret_cast<Convert>(dlsym(RTLD_DEFAULT, "XmbTextListToTextProperty"));
  ASSERT_NE(Xlib(), nullptr);
  EXPECT_EQ(found, &XmbTextListToTextProperty);
  EXPECT_NE(found, Xlib());
}

struct PlainCase {
  const char* name;
  std::vector<std::string> strings;
  XICCEncodingStyle style;
};

class PlainNames : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainNames, AreWhatXlibMakes) {
  const PlainCase& c = GetParam();
  const Made xlib = Make(Xlib(), c.strings, c.style);
  const Made own = Make(&XmbTextListToTextProperty, c.strings, c.style);
  ASSERT_EQ(xlib.status, Success);
  EXPECT_EQ(own.status, xlib.status);
  EXPECT_EQ(own.encoding, xlib.encoding);
  EXPECT_EQ(own.format, xlib.format);
  EXPECT_EQ(support::Escaped(own.bytes), support::Escaped(xlib.bytes));
  // And made here, not by Xlib.
  EXPECT_EQ(Make(&MadeHere, c.strings, c.style).status, Success);
}

INSTANTIATE_TEST_SUITE_P(Table, PlainNames,
                         ::testing::Values(PlainCase{"TheGamesTitle", {"Form1"}, XStdICCTextStyle},
                                           PlainCase{"AnEmptyTitle", {""}, XStdICCTextStyle},
                                           PlainCase{"SeveralWithTabsLineEndsAndAnEmptyOne",
                                                     {"a b\tc", "", "d\ne~"},
                                                     XStdICCTextStyle},
                                           PlainCase{"AskedForAsString", {"Qt Selection Owner for quibbet"},
                                                     XStringStyle}),
                         support::CaseName{});

TEST(WindowNames, AnythingButPlainTextAskedForAsStringIsLeftToXlib) {
  std::string japanese = "バージョン情報", control = "a\x01" "b", del = "a\x7f", plain = "Form1";
  const struct {
    char* text;
    XICCEncodingStyle style;
  } cases[] = {
      {japanese.data(), XStdICCTextStyle}, {japanese.data(), XStringStyle},  {control.data(), XStdICCTextStyle},
      {del.data(), XStdICCTextStyle},      {plain.data(), XCompoundTextStyle}, {plain.data(), XTextStyle},
      {plain.data(), XUTF8StringStyle},
  };
  for (const auto& c : cases) {
    char* list[] = {c.text};
    XTextProperty text{};
    EXPECT_FALSE(host::x11::PlainTextProperty(list, 1, c.style, &text)) << c.text << " in style " << c.style;
    EXPECT_EQ(text.value, nullptr);
  }
  char* none[] = {nullptr};
  XTextProperty text{};
  EXPECT_FALSE(host::x11::PlainTextProperty(none, 0, XStdICCTextStyle, &text));
  EXPECT_FALSE(host::x11::PlainTextProperty(none, 1, XStdICCTextStyle, &text));
}

}  // namespace
