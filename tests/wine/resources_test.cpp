// The Windows program's resources, read back as the system reads them from a
// program that carries them (this test links the same resource object): the
// version the shell shows, the icon at every size, and what the manifest
// asks of the loader.
#include <windows.h>

#include <cwctype>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "art_icon.h"
#include "quibbet_version.h"

namespace {

std::wstring Widen(const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }

std::wstring ModulePath() {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return n > 0 && n < MAX_PATH * 4 ? std::wstring(path, n) : std::wstring();
}

class VersionInfo {
 public:
  VersionInfo() {
    const std::wstring path = ModulePath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return;
    block_.resize(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block_.data())) block_.clear();
  }
  bool Ok() const { return !block_.empty(); }
  const VS_FIXEDFILEINFO* Fixed() const {
    void* p = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(block_.data(), L"\\", &p, &len) || len < sizeof(VS_FIXEDFILEINFO)) return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(p);
  }
  std::wstring String(const wchar_t* name) const {
    void* p = nullptr;
    UINT len = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(block_.data(), key.c_str(), &p, &len) || len == 0) return L"<missing>";
    return std::wstring(static_cast<const wchar_t*>(p));
  }

 private:
  std::vector<char> block_;
};

std::string Utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

TEST(Resources, VersionIsTheProjectsVersion) {
  VersionInfo info;
  ASSERT_TRUE(info.Ok()) << GetLastError();
  const VS_FIXEDFILEINFO* fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), QUIBBET_VERSION_MAJOR);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), QUIBBET_VERSION_MINOR);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), QUIBBET_VERSION_PATCH);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  const std::string version = std::to_string(QUIBBET_VERSION_MAJOR) + "." + std::to_string(QUIBBET_VERSION_MINOR) +
                              "." + std::to_string(QUIBBET_VERSION_PATCH);
  EXPECT_EQ(version, QUIBBET_VERSION);
  EXPECT_EQ(info.String(L"FileVersion"), Widen(QUIBBET_VERSION));
  EXPECT_EQ(info.String(L"ProductVersion"), Widen(QUIBBET_VERSION));
  EXPECT_EQ(info.String(L"ProductName"), L"Quibbet");
  EXPECT_EQ(info.String(L"OriginalFilename"), L"quibbet.exe");
}

// The script is UTF-8: read as any other code page the sign would come out
// as two characters.
TEST(Resources, TextOutsideAsciiReadsBackWhole) {
  VersionInfo info;
  ASSERT_TRUE(info.Ok());
  EXPECT_EQ(Utf8(info.String(L"LegalCopyright")), "Copyright \u00A9 2026 The Quibbet developers");
}

// --- The icon ------------------------------------------------------------

// The icon group as it sits in the program: a count, then one entry per image.
#pragma pack(push, 2)
struct GroupHeader {
  WORD reserved, type, count;
};
struct GroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bits;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

std::vector<int> IconSizes() {
  const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
  if (!found) return {};
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  const DWORD size = SizeofResource(nullptr, found);
  if (!data || size < sizeof(GroupHeader)) return {};
  const auto* header = reinterpret_cast<const GroupHeader*>(data);
  if (size < sizeof(GroupHeader) + header->count * sizeof(GroupEntry)) return {};
  const auto* entries = reinterpret_cast<const GroupEntry*>(data + sizeof(GroupHeader));
  std::vector<int> sizes;
  for (WORD i = 0; i < header->count; ++i) sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
  return sizes;
}

// The icon at `size` as the system draws it: 0x00RRGGBB, row by row from the top.
std::vector<std::uint32_t> IconPixels(int size) {
  const HICON icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  std::vector<std::uint32_t> pixels;
  if (!icon) return pixels;
  const HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(dc, target);
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  for (int i = 0; i < size * size; ++i) pixels.push_back(p[i] & 0x00FFFFFFu);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  DestroyIcon(icon);
  return pixels;
}

// The art's colour at (x, y), as 0x00RRGGBB.
std::uint32_t ArtPixel(int x, int y) {
  static const std::vector<std::uint32_t> art = wine_tests::ArtIconRgb();
  return art[static_cast<std::size_t>(y * wine_tests::kArtIconSide + x)];
}

TEST(Resources, IconHasEverySizeTheShellAsksFor) {
  std::vector<int> sizes = IconSizes();
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128, 256}));
}

// From 32 up, each of the art's pixels is a block of the icon's.
TEST(Resources, IconIsTheArtsPixelsAtEverySize) {
  for (int size : {32, 48, 64, 128, 256}) {
    SCOPED_TRACE(testing::Message() << size << " x " << size);
    const std::vector<std::uint32_t> pixels = IconPixels(size);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size * size));
    int wrong = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const std::uint32_t want = ArtPixel(x * wine_tests::kArtIconSide / size, y * wine_tests::kArtIconSide / size);
        const std::uint32_t got = pixels[static_cast<std::size_t>(y * size + x)];
        if (got != want && wrong++ < 5) ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << got << " for " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// At 16 the art is halved, and every colour of the art must survive it:
// the figures and the dots are the smallest things in the picture.
TEST(Resources, HalvedIconKeepsEveryColour) {
  const std::vector<std::uint32_t> pixels = IconPixels(16);
  ASSERT_EQ(pixels.size(), 256u);
  std::set<std::uint32_t> art, icon(pixels.begin(), pixels.end());
  for (int y = 0; y < wine_tests::kArtIconSide; ++y)
    for (int x = 0; x < wine_tests::kArtIconSide; ++x) art.insert(ArtPixel(x, y));
  EXPECT_EQ(icon, art);
  // Its outline is the art's border.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(pixels[static_cast<std::size_t>(i)], ArtPixel(0, 0)) << i;
    EXPECT_EQ(pixels[static_cast<std::size_t>(15 * 16 + i)], ArtPixel(0, 0)) << i;
  }
}

// --- What the manifest asks of the loader ---------------------------------

TEST(Resources, ManifestSetsTheUtf8CodePage) { EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)); }

// Per monitor: Windows reports it as version 2, which Wine does not tell
// apart from version 1.
TEST(Resources, ManifestMakesTheProgramAwareOfEachMonitorsDpi) {
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

// The loader takes common controls 6 from the side-by-side store, not the
// system folder's version 5 (Wine's version 6 calls itself 5.81, so the
// place tells, not DllGetVersion).
TEST(Resources, ManifestBindsCommonControlsSix) {
  const HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  wchar_t path[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameW(comctl, path, MAX_PATH * 2);
  ASSERT_GT(n, 0u);
  std::wstring lower(path, n);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
  EXPECT_NE(lower.find(L"\\winsxs\\"), std::wstring::npos) << Utf8(lower);
  EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::wstring::npos) << Utf8(lower);
  FreeLibrary(comctl);
}

}  // namespace
