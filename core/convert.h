#pragma once
// The run time's conversions between numbers and text.
#include <string>
#include <string_view>

#include "types.h"

namespace core {

// The number at the start of the text (after blanks): sign, digits, a
// decimal part and an exponent; 0 when the text does not start with one,
// and an infinity of its sign when the number is beyond the largest double.
double Val(std::string_view text);

// The standard text of a Single: no leading blank, a whole number without a
// decimal point (450, -150), otherwise up to seven significant digits.
std::string SingleText(Single value);
std::string NumberText(double value);

}  // namespace core
