/*
 * Walks the bytes one decoded sequence at a time with decode_utf8_at and stops at the first
 * ill-formed or cut-short sequence.
 */
#include "plugins/storage/utf8_check.h"

#include "common/utf8.h"

namespace somarel::storage {

std::optional<std::string> utf8_error(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Utf8Step step = decode_utf8_at(bytes, i);
    switch (step.form) {
      case Utf8Step::Form::well_formed:
        // Only well-formed sequences advance i, so on failure i equals the length of the valid
        // prefix.
        i += step.length;
        break;
      case Utf8Step::Form::ill_formed:
        return "invalid utf-8 sequence of " + std::to_string(step.length) +
               " bytes from index " + std::to_string(i);
      case Utf8Step::Form::cut_short:
        return "incomplete utf-8 byte sequence from index " + std::to_string(i);
    }
  }
  return std::nullopt;
}

}  // namespace somarel::storage
