#include "plugins/storage/utf8_check.h"

#include <cstddef>

namespace somarel::storage {

std::optional<std::string> utf8_error(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t width = 0;
    // Allowed range of the second byte: it rules out overlong forms,
    // surrogates and code points above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      width = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      width = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      width = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    auto invalid = [&](size_t len) {
      return "invalid utf-8 sequence of " + std::to_string(len) + " bytes from index " +
             std::to_string(i);
    };
    if (width == 0) return invalid(1);
    for (size_t k = 1; k < width; ++k) {
      if (i + k >= n) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      unsigned char c = s[i + k];
      unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
      if (c < min || c > max) return invalid(k);
    }
    i += width;
  }
  return std::nullopt;
}

}  // namespace somarel::storage
