/*
 * Converts in two calls each way: the first, without a buffer, returns the length, the second
 * fills a string of just that length. Sizes are passed explicitly, so the input needs no
 * terminator and none is counted.
 */
#include "host/win32/text.h"

#include <windows.h>

#include <climits>

namespace host::win32 {

std::wstring Wide(std::string_view utf8, bool* ok) {
  if (ok) *ok = true;
  // Win32 fails on a length of 0, so empty text returns early, with `*ok` still true.
  if (utf8.empty()) return {};
  if (utf8.size() > INT_MAX) {
    if (ok) *ok = false;
    return {};
  }
  const int size = static_cast<int>(utf8.size());
  // Invalid bytes are refused rather than replaced: a path with them would
  // name some other file.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) {
    if (ok) *ok = false;
    return {};
  }
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, out.data(), n);
  return out;
}

std::string Utf8(std::wstring_view utf16) {
  // Failure looks the same as empty input here: both return an empty string.
  if (utf16.empty() || utf16.size() > INT_MAX) return {};
  const int size = static_cast<int>(utf16.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace host::win32
