// Numbers written for people and other programs at the precision a double holds for certain.
#pragma once

#include <string>

namespace foundation {

// The value rounded to 15 significant digits: the last bits of a formula's rounding are not data
// (4.550000000000001 reads 4.55, 10^(log10(30)) = 29.999999999999996 reads 30). NaN and infinities as
// they are.
double roundedToFifteenDigits(double v);

// The value at 15 significant digits in the shorter of plain and exponent notation ("4.55", "1e-07",
// "4.94065645841247e-324"); a whole number below 10^15 always plainly ("100000"). "nan", "inf", "-inf".
std::string fifteenDigitText(double v);

} // namespace foundation
