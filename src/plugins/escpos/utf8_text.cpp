/*
 * Walks UTF-8 text one decode_utf8_at step at a time, so counting, cutting and trimming agree on
 * where each character ends, an ill-formed piece counting as one step. Counting adds one per step,
 * cutting stops before the first step that would pass the limit, and trimming records the first
 * and last kept steps.
 */
#include "plugins/escpos/utf8_text.h"

#include "common/utf8.h"

namespace somarel::escpos {
namespace {

// The Unicode White_Space property.
bool is_unicode_space(char32_t cp) {
  if (cp >= 0x09 && cp <= 0x0D) return true;
  if (cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680) return true;
  if (cp >= 0x2000 && cp <= 0x200A) return true;
  return cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

}  // namespace

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  // "Café" is 5 bytes and 4 steps, so it counts 4.
  for (std::size_t i = 0; i < text.size(); i += decode_utf8_at(text, i).length) ++count;
  return count;
}

std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + decode_utf8_at(text, end).length;
    if (next > max_bytes) break;
    end = next;
  }
  return text.substr(0, end);
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = text.size();  // start of the first character kept
  std::size_t end = 0;              // end of the last one
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = decode_utf8_at(text, i);
    // An ill-formed step is never white space, so trimming keeps it.
    if (!step.ok() || !is_unicode_space(step.cp)) {
      if (begin == text.size()) begin = i;
      end = i + step.length;
    }
    i += step.length;
  }
  // Empty or all-space text leaves `begin` at the end, past `end`, and gives an empty view.
  return begin < end ? text.substr(begin, end - begin) : text.substr(0, 0);
}

}  // namespace somarel::escpos
