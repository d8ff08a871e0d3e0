// The menu's and the version dialog's Japanese text must have glyphs where
// the Windows build is tested: the faces a Windows program names for them are
// mapped by the test environment (tests/wine/wine-env.sh) onto the IPA fonts,
// and the menu's own font reaches them through the system's font linking.
// Without that, every caption is a row of boxes.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The menu's captions, one after the other.
const wchar_t kCaptions[] = L"モード通常上級バージョン情報終了";

std::vector<std::uint32_t> Render(HFONT font, const std::wstring& text) {
  constexpr int kW = 256, kH = 32;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kW;
  info.bmiHeader.biHeight = -kH;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<std::uint32_t> pixels;
  if (!dc || !bitmap || !bits) return pixels;
  const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  const HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all{0, 0, kW, kH};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, 2, 2, text.c_str(), static_cast<int>(text.size()));
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  pixels.assign(p, p + kW * kH);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

HFONT FaceNamed(const wchar_t* face) {
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

// Each face drawn as the IPA face it stands for: the Mincho of the version
// dialog keeps its look, where an unmapped name would fall back on a Gothic.
TEST(JapaneseFaces, NamedFacesAreDrawnWithTheirIpaFaces) {
  struct Case {
    const wchar_t* named;
    const wchar_t* ipa;
  };
  const Case cases[] = {
      {L"MS UI Gothic", L"IPAGothic"}, {L"ＭＳ ゴシック", L"IPAGothic"}, {L"ＭＳ Ｐゴシック", L"IPAPGothic"},
      {L"ＭＳ 明朝", L"IPAMincho"},    {L"ＭＳ Ｐ明朝", L"IPAPMincho"},   {L"MS PMincho", L"IPAPMincho"},
  };
  const std::wstring text = kCaptions;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.named << " as " << c.ipa);
    const HFONT named = FaceNamed(c.named), ipa = FaceNamed(c.ipa);
    ASSERT_NE(named, nullptr);
    ASSERT_NE(ipa, nullptr);
    const std::vector<std::uint32_t> drawn = Render(ipa, text);
    ASSERT_FALSE(drawn.empty());
    EXPECT_NE(drawn, Render(ipa, std::wstring(text.size(), L'\xE000')));
    EXPECT_EQ(Render(named, text), drawn);
    DeleteObject(named);
    DeleteObject(ipa);
  }
}

// The popup menu draws with the system's menu font, whatever face that is:
// the captions must come out as glyphs, not as the boxes of characters the
// font lacks (drawn here with characters no font has).
TEST(JapaneseFaces, MenuFontDrawsTheCaptions) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  const HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
  ASSERT_NE(font, nullptr);
  for (const std::wstring caption : {L"終了", L"通常", L"上級"}) {
    const std::vector<std::uint32_t> drawn = Render(font, caption);
    const std::vector<std::uint32_t> boxes = Render(font, std::wstring(caption.size(), L'\xE000'));
    const std::vector<std::uint32_t> blank = Render(font, L"");
    ASSERT_FALSE(drawn.empty());
    EXPECT_NE(drawn, blank);
    EXPECT_NE(drawn, boxes);
  }
  DeleteObject(font);
}

}  // namespace
