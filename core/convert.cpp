#include "core/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace core {

double Val(std::string_view text) {
  // The canvas's tag is read at every sprite: a plain whole number, as it
  // mostly is, needs no conversion through text.
  if (!text.empty() && text.size() <= 15 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    double whole = 0;
    for (char c : text) whole = whole * 10 + (c - '0');
    return whole;
  }
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Only the plain decimal form counts: "inf", "nan" and hexadecimal floats
  // are not numbers here.
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') number += text[i++], ++digits;
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') number += text[i++], ++digits;
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    std::size_t expDigits = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && expDigits < 6) exponent += text[j++], ++expDigits;
    if (expDigits > 0) number += exponent;
  }
  // A number beyond the largest double comes back as an infinity of its
  // sign, which every check of a range refuses: a 0 in its place would pass
  // for a number like any other, and a stored place far beyond every screen
  // would put the window at its left edge.
  return std::strtod(number.c_str(), nullptr);
}

std::string NumberText(double value) {
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", value);
  return buf;
}

std::string SingleText(Single value) { return NumberText(static_cast<double>(value)); }

}  // namespace core
