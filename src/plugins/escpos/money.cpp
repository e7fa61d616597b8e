#include "plugins/escpos/money.h"

#include <charconv>
#include <cmath>

namespace somarel::escpos {

std::string format_money(double amount) {
  std::string text = "R$ ";
  if (std::isnan(amount)) return text + "NaN";
  if (std::isinf(amount)) return text + (amount < 0 ? "-inf" : "inf");
  // to_chars with a precision rounds the exact binary value, ties to even,
  // and ignores the locale; the largest double needs 309 digits.
  char digits[400];
  auto written = std::to_chars(digits, digits + sizeof digits, amount,
                               std::chars_format::fixed, 2);
  for (char* p = digits; p != written.ptr; ++p) text += (*p == '.') ? ',' : *p;
  return text;
}

}  // namespace somarel::escpos
