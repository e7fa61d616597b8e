#include "plugins/printer/printer_log_text.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "json/json_found.h"
#include "plugins/escpos/utf8_text.h"

namespace somarel::printer {

std::string recibo_json_debug_line(std::string_view text) {
  std::string line = "[DEBUG RECIBO JSON] ";
  line += escpos::cut_at_char_boundary(text, 500);
  line += '\n';
  return line;
}

std::string diferenca_debug_line(double diferenca) {
  return "[DEBUG DIFERENCA] self.diferenca=" + plain_decimal(diferenca) + "\n";
}

std::string plain_decimal(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // Fixed form without a precision is the shortest round-trip text; the
  // longest (the smallest subnormal) is about 330 characters.
  char digits[400];
  auto written = std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed);
  return std::string(digits, written.ptr);
}

std::string quoted_form(std::string_view text) { return json::debug_quoted(text); }

void write_to_stderr(std::string_view line) {
  std::fflush(stderr);  // keep the order with lines the logger buffered
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t wrote = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace somarel::printer
