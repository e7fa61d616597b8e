// The printer test page as an ESC/POS byte stream (80 bytes).
#pragma once

#include <ctime>

#include "plugins/escpos/escpos_lines.h"

namespace somarel::printer {

// Title "TESTE DE IMPRESSORA", the firm's line, the date line of `now` in
// local time, feed and partial cut.
escpos::Bytes build_test_page(std::time_t now);

// As above, reading the machine's clock once.
escpos::Bytes build_test_page();

}  // namespace somarel::printer
