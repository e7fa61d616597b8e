/*
 * Formats a moment as local day, month, year, hour and minute, giving an empty text when it cannot
 * be converted, and reads the clock.
 */
#include "plugins/escpos/receipt_date.h"

namespace somarel::escpos {

std::string receipt_date_text(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return "";
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &local);
  return std::string(text, length);
}

std::time_t clock_now() { return std::time(nullptr); }

}  // namespace somarel::escpos
