// The modal dialog: built from its description as the version dialog is,
// with the system's own labels and buttons, above the game window and modal
// to it, centred with its frame; Enter presses the default button, Escape
// does nothing, the close box is the form's to decide. Its layout follows
// the screen's density.
#include <algorithm>

#include "support.h"
#include "host/win32/text.h"

namespace win32_test {
namespace {

// Shows a real dialog through the host and examines it from outside with Win32 calls.
// VersionDialog describes the dialog, DialogTest opens it over a game window and finds its handle,
// and the tests read its styles, child controls, fonts and pixels or send it input. Presses and
// close requests come back through this recorder, so a test pumps messages until the record
// changes. Expected places and sizes are written for 96 per inch and scaled with AtScreenDpi. The
// last test reads a message box from a timer instead.
class RecordingDialog : public host::DialogEvents {
 public:
  std::vector<std::string> clicked;
  int closeRequests = 0;
  void Clicked(const std::string& control) override { clicked.push_back(control); }
  void CloseRequested() override { ++closeRequests; }
};

// The box is left, top, width and height. Font, picture and default state keep their initial
// values until the caller sets them.
host::DialogControl Control(host::DialogControl::Kind kind, const char* name, host::Rect box, const char* text = "") {
  host::DialogControl c;
  c.kind = kind;
  c.name = name;
  c.box = box;
  c.text = text;
  return c;
}

// Families stand in order of preference. Bold is set for every font made here, which the weight
// check on the name label relies on.
host::Font FontOf(std::vector<std::string> families, double points) {
  host::Font f;
  f.families = std::move(families);
  f.points = points;
  f.bold = true;
  return f;
}

// Returning 1 goes on with the enumeration and 0 ends it, so the string behind the last parameter
// receives the first family that is not a vertical form. It stays empty if there is none.
int CALLBACK Take(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM into) {
  auto* name = reinterpret_cast<std::wstring*>(into);
  if (font->lfFaceName[0] == L'@') return 1;  // the vertical form of a font
  *name = font->lfFaceName;
  return 0;
}

// The system checks cbSize to know which form of the structure it is given, so it is set before
// the call.
std::wstring MessageFace() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return metrics.lfMessageFont.lfFaceName;
}

// Some family this system has, other than the one a dialog falls back to.
std::string SomeInstalledFamily() {
  // Looked up once and kept, so the family put into the description is the same one the font test
  // expects later.
  static const std::string family = [] {
    HDC dc = GetDC(nullptr);
    // The empty face name left by the zeroed structure asks for all families that have this
    // character set.
    LOGFONTW any{};
    any.lfCharSet = ANSI_CHARSET;
    std::wstring name;
    EnumFontFamiliesExW(dc, &any, Take, reinterpret_cast<LPARAM>(&name), 0);
    ReleaseDC(nullptr, dc);
    return host::win32::Utf8(name);
  }();
  return family;
}

// The version dialog's layout, in pixels at 96 per inch.
host::DialogDescription VersionDialog() {
  using Kind = host::DialogControl::Kind;
  host::DialogDescription d;
  d.title = "バージョン情報";
  d.size = {263, 75};
  host::DialogControl ok = Control(Kind::kButton, "Command1", {205, 8, 53, 23}, "OK");
  ok.isDefault = true;
  host::DialogControl name = Control(Kind::kLabel, "Label3", {56, 12, 137, 19}, "Quibbet");
  // The first family is missing on purpose, so the label has to go on to the second; the version
  // label below has no second and must fall back.
  name.font = FontOf({"No Such Family", SomeInstalledFamily()}, 11.25);
  host::DialogControl version = Control(Kind::kLabel, "Label2", {101, 35, 101, 19}, "Version 1.0.0");
  version.font = FontOf({"No Such Family"}, 9.75);
  host::DialogControl picture = Control(Kind::kPicture, "Image1", {12, 14, 32, 32});
  picture.picture = {32, 32, TestFrame(32, 32, 5)};
  d.icon = picture.picture;
  d.controls = {ok, name, version, Control(Kind::kRule, "Line1", {0, 58, 263, 3}), picture};
  return d;
}

struct Child {
  HWND hwnd;
  std::wstring className, text;
};

// Walks the direct children in Z order. The buffers hold at most 31 characters of class name and
// 63 of text; longer ones are cut.
std::vector<Child> Children(HWND parent) {
  std::vector<Child> out;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[32] = {}, text[64] = {};
    GetClassNameW(c, name, 32);
    GetWindowTextW(c, text, 64);
    out.push_back({c, name, text});
  }
  return out;
}

// The whole text must match; the result is null when no child has it.
HWND ChildWithText(HWND parent, const wchar_t* text) {
  for (const Child& c : Children(parent))
    if (c.text == text) return c.hwnd;
  return nullptr;
}

// A control that was given no font answers with null, and the structure then stays zeroed.
LOGFONTW FontOfControl(HWND control) {
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return lf;
}

class DialogTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    game_ = GameWindow(gameEvents_, 20, 20, "under the dialog");
    dialog_ = host_->MakeDialog(VersionDialog(), events_);
    dialog_->Show();
    hwnd_ = ThreadWindow(L"QuibbetDialog");
    ASSERT_TRUE(hwnd_);
    // Keyboard input goes to the foreground window, so no test begins before the dialog is that
    // window.
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }));
  }
  void Press(WORD vk) {
    Key(vk, true);
    Key(vk, false);
  }

  // Members are destroyed in reverse order: each event receiver is declared before the window that
  // reports to it, and so outlives it.
  RecordingWindow gameEvents_;
  std::unique_ptr<host::Window> game_;
  RecordingDialog events_;
  std::unique_ptr<host::Dialog> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(DialogTest, HasAFixedBorderATitleAndACloseBoxAboveTheGameAndOffTheTaskbar) {
  wchar_t title[32] = {};
  GetWindowTextW(hwnd_, title, 32);
  EXPECT_EQ(host::win32::Utf8(title), "バージョン情報");
  const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE), ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
  // WS_CAPTION is made of two bits, so the masked style is compared with the whole mask; a nonzero
  // result could come from one bit alone.
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  EXPECT_TRUE(GetWindow(hwnd_, GW_OWNER));  // an owned window has no taskbar button
  RECT inside{};
  GetClientRect(hwnd_, &inside);
  EXPECT_EQ(inside.right, AtScreenDpi(263));
  EXPECT_EQ(inside.bottom, AtScreenDpi(75));
}

TEST_F(DialogTest, StandsInTheMiddleOfTheScreenWithItsFrame) {
  RECT outer{};
  GetWindowRect(hwnd_, &outer);
  // The sum of both edges is twice the centre, which should equal the screen's width. An odd
  // remainder costs 1: a 269 pixel window on a 1920 pixel screen may span 825 to 1094, which gives
  // 1919.
  EXPECT_NEAR(outer.left + outer.right, GetSystemMetrics(SM_CXSCREEN), 1);
  EXPECT_NEAR(outer.top + outer.bottom, GetSystemMetrics(SM_CYSCREEN), 1);
}

TEST_F(DialogTest, KeepsTheProgramsOtherWindowsFromInputUntilItIsHidden) {
  HWND game = WindowTitled("under the dialog");
  ASSERT_TRUE(game);
  EXPECT_FALSE(IsWindowEnabled(game));
  dialog_->Hide();
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  EXPECT_TRUE(IsWindowEnabled(game));
}

TEST_F(DialogTest, ShowsItsTextsAndItsDefaultButtonAsTheSystemsControls) {
  HWND name = ChildWithText(hwnd_, L"Quibbet"), version = ChildWithText(hwnd_, L"Version 1.0.0");
  HWND ok = ChildWithText(hwnd_, L"OK");
  ASSERT_TRUE(name && version && ok);
  wchar_t kind[32] = {};
  GetClassNameW(ok, kind, 32);
  EXPECT_STREQ(kind, L"Button");
  // Button types are numbers in the low bits, not separate flags, so they are masked out and
  // compared for equality.
  EXPECT_EQ(GetWindowLongPtrW(ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  RECT box{};
  GetWindowRect(ok, &box);
  // Treats the rectangle as two corner points and turns them from screen into client coordinates.
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&box), 2);
  EXPECT_EQ(box.left, AtScreenDpi(205));
  EXPECT_EQ(box.top, AtScreenDpi(8));
  EXPECT_EQ(box.right, AtScreenDpi(205 + 53));
  EXPECT_EQ(box.bottom, AtScreenDpi(8 + 23));
}

TEST_F(DialogTest, ALabelTakesTheFirstInstalledFamilyElseTheSystemsMessageFont) {
  ASSERT_FALSE(SomeInstalledFamily().empty());
  // If the family found were the message font itself, the two labels could not show which rule had
  // chosen their fonts.
  ASSERT_NE(host::win32::Wide(SomeInstalledFamily()), MessageFace());
  const LOGFONTW name = FontOfControl(ChildWithText(hwnd_, L"Quibbet"));
  EXPECT_EQ(host::win32::Utf8(name.lfFaceName), SomeInstalledFamily());
  // Points are taken in hundredths to stay in whole numbers, hence 72 * 100 as the divisor. A
  // negative height means the height of the characters, without the internal leading.
  EXPECT_EQ(name.lfHeight, -MulDiv(1125, ScreenDpi(), 7200));  // 11.25 points: 15 pixels at 96 an inch
  EXPECT_EQ(name.lfWeight, FW_BOLD);
  const LOGFONTW version = FontOfControl(ChildWithText(hwnd_, L"Version 1.0.0"));
  EXPECT_EQ(version.lfFaceName, MessageFace());
  // At 96 an inch this is 975 * 96 / 7200 = 13 pixels.
  EXPECT_EQ(version.lfHeight, -MulDiv(975, ScreenDpi(), 7200));
}

TEST_F(DialogTest, DrawsThePictureAndTheRule) {
  const std::vector<std::uint32_t> picture = TestFrame(32, 32, 5);
  HDC dc = GetDC(hwnd_);
  for (int y = 0; y < 32; y += 5)
    for (int x = 0; x < 32; x += 5)
      EXPECT_EQ(GetPixel(dc, AtScreenDpi(12 + x), AtScreenDpi(14 + y)), ColourOf(picture[y * 32 + x])) << x << "," << y;
  // A white line, then two lines of the window text's colour, each a pixel
  // of the seam's high.
  const int top = AtScreenDpi(58), line = std::max(1, AtScreenDpi(1)), across = AtScreenDpi(100);
  // At 96 per inch row 58 is white, 59 and 60 have the text colour and 61 is the dialog's face
  // again. Checking the first and last row of each band catches a wrong thickness.
  EXPECT_EQ(GetPixel(dc, across, top), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, across, top + line - 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, across, top + line), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(GetPixel(dc, across, top + 3 * line - 1), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(GetPixel(dc, across, top + 3 * line), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(hwnd_, dc);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeNothing) {
  // Escape goes first, so anything it set off would be on record beside the one expected click.
  Press(VK_ESCAPE);
  Press(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !events_.clicked.empty(); }));
  EXPECT_EQ(events_.clicked, std::vector<std::string>{"Command1"});
  EXPECT_EQ(events_.closeRequests, 0);
  EXPECT_TRUE(IsWindowVisible(hwnd_));
}

TEST_F(DialogTest, TheCloseBoxAsksTheForm) {
  SendMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(PumpUntil([&] { return events_.closeRequests == 1; }));
  EXPECT_TRUE(IsWindowVisible(hwnd_));
  EXPECT_TRUE(events_.clicked.empty());
}

}  // namespace
}  // namespace win32_test

namespace win32_test {
namespace {

using MessageBoxTest = HostTest;

// The box of a fatal failure, read and closed from a timer that fires in the
// box's own loop.
TEST_F(MessageBoxTest, ShowsTheTextAboveEveryWindowUntilOkIsPressed) {
  CountingTimer watch;
  std::string title, text;
  LONG_PTR ex = 0;
  watch.onFire = [&] {
    HWND box = ThreadWindow(L"#32770");
    // The timer may fire before the box is up and again after it was read; a title already taken
    // ends the later calls.
    if (!box || !IsWindowVisible(box) || !title.empty()) return;
    wchar_t buffer[128] = {};
    GetWindowTextW(box, buffer, 128);
    title = host::win32::Utf8(buffer);
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      GetWindowTextW(c, buffer, 128);
      // The box has other children, such as its button, so the message is recognised by a word it
      // contains.
      if (std::wstring_view(buffer).find(L"設定") != std::wstring_view::npos) text = host::win32::Utf8(buffer);
    }
    ex = GetWindowLongPtrW(box, GWL_EXSTYLE);
    // Posted, not sent, so this callback returns before the box handles the press and closes.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  };
  auto timer = host_->MakeTimer(watch);
  timer->Start(20);
  // Does not return until the box is closed, so the timer must already be running.
  host_->ShowMessage("Quibbet", "設定ファイルを書けません");
  EXPECT_EQ(title, "Quibbet");
  EXPECT_EQ(text, "設定ファイルを書けません");
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
}

}  // namespace
}  // namespace win32_test
