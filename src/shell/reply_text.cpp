/*
 * Copies the text byte by byte, replacing each NUL with U+FFFD's three UTF-8 bytes, so output
 * never shrinks.
 */
#include "shell/reply_text.h"

namespace somarel::shell {

std::string error_text_for_page(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xef\xbf\xbd";  // U+FFFD
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\0') out += kReplacement;
    else out += c;
  }
  return out;
}

}  // namespace somarel::shell
