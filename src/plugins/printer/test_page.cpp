/*
 * Builds the test page from the title, the firm's centred line and the date line of `now`, placed
 * between fixed opening and closing byte runs. The overload without arguments passes the clock's
 * current time.
 */
#include "plugins/printer/test_page.h"

#include "plugins/escpos/receipt_date.h"

namespace somarel::printer {

escpos::Bytes build_test_page(std::time_t now) {
  escpos::Bytes out = "\x1b\x40\n";
  out += escpos::escpos_title("TESTE DE IMPRESSORA");
  out += escpos::escpos_center_line("O Vellamor");
  out += escpos::escpos_center_line(escpos::receipt_date_text(now));
  out += "\n\n\x1b\x64\x03\x1d\x56\x01";
  return out;
}

escpos::Bytes build_test_page() { return build_test_page(escpos::clock_now()); }

}  // namespace somarel::printer
