#pragma once
// Text crosses the seam as UTF-8 and Win32's wide calls take UTF-16: the
// conversion happens here, at the boundary, and nowhere else.
#include <string>
#include <string_view>

namespace host::win32 {

// The UTF-16 form of `utf8`; empty with `*ok` false when it is no valid UTF-8.
std::wstring Wide(std::string_view utf8, bool* ok = nullptr);
// The UTF-8 form of `utf16`; an unpaired surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view utf16);

}  // namespace host::win32
