#pragma once
// Tables of cases: names for the cases of a parameterized suite, and text
// for the printers that show a failing case.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace support {

// The text as a test name: letters and digits kept, anything else '_'.
inline std::string Identifier(std::string_view text) {
  std::string name;
  for (const char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name.empty() ? std::string("_") : name;
}

// Names each case of a parameterized suite after its `name` field:
// INSTANTIATE_TEST_SUITE_P(Table, Suite, ValuesIn(kCases), support::CaseName{}).
struct CaseName {
  template <typename T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return Identifier(info.param.name);
  }
};

// A case of a suite crossed with the modes of the folder it lies in, as a
// test name: "<name>InFolder0755".
inline std::string InFolderName(std::string_view name, unsigned mode) {
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", mode);
  return Identifier(name) + "InFolder" + octal;
}

// Bytes as a printer shows them: line ends and other control bytes escaped.
inline std::string Escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (u < 0x20 || u == 0x7F) out += std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
    else out += c;
  }
  return out;
}

}  // namespace support
