// The date line of the receipt and the test page: local time as
// "%d/%m/%Y %H:%M" (16 characters for years 1000 to 9999).
#pragma once

#include <ctime>
#include <string>

namespace somarel::escpos {

// The moment `when` in the machine's local time zone, e.g. "05/07/2026 22:01".
std::string receipt_date_text(std::time_t when);

// The machine's clock, read once per stream.
std::time_t clock_now();

}  // namespace somarel::escpos
