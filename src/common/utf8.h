// The program's one UTF-8 decoder, the rules built on it (validity, lossy
// replacement), the encoder, and the control characters that no path or
// address may hold.
#pragma once

#include <string>
#include <string_view>

namespace somarel {

// One step through UTF-8 text: a well-formed character, or the maximal
// subpart of an ill-formed sequence (the longest start of a sequence that
// could still have become well-formed, at least one byte), or such a start
// cut short by the end of the text.
struct Utf8Step {
  enum class Form { well_formed, ill_formed, cut_short };
  Form form = Form::well_formed;
  char32_t cp = 0;  // when well_formed
  size_t length = 1;
  bool ok() const { return form == Form::well_formed; }
};

// The step that starts at text[i] (i < text.size()). Overlong forms,
// surrogates and code points above U+10FFFF are ill-formed at the byte
// that rules them out, so that they split as Unicode's maximal subparts.
inline Utf8Step decode_utf8_at(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return {Utf8Step::Form::well_formed, c, 1};
  size_t width = 0;
  char32_t cp = 0;
  // The second byte's range rules out the forms above.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    width = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    width = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    width = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return {Utf8Step::Form::ill_formed, 0, 1};
  }
  for (size_t k = 1; k < width; ++k) {
    if (i + k >= text.size()) return {Utf8Step::Form::cut_short, 0, k};
    const auto cc = static_cast<unsigned char>(text[i + k]);
    if (cc < (k == 1 ? lo : 0x80) || cc > (k == 1 ? hi : 0xBF)) {
      return {Utf8Step::Form::ill_formed, 0, k};
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  return {Utf8Step::Form::well_formed, cp, width};
}

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
inline bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) { ++i; continue; }
    const Utf8Step step = decode_utf8_at(text, i);
    if (!step.ok()) return false;
    i += step.length;
  }
  return true;
}

// `bytes` as well-formed UTF-8: each maximal subpart of an ill-formed
// sequence (and a sequence cut short at the end) becomes one U+FFFD, as
// Unicode recommends; well-formed characters are copied.
inline std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  size_t i = 0;
  while (i < bytes.size()) {
    const Utf8Step step = decode_utf8_at(bytes, i);
    if (step.ok()) {
      out.append(bytes.substr(i, step.length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += step.length;
  }
  return out;
}

// Whether UTF-8 `text` holds a control character: C0 (NUL and line breaks
// among them), DEL, or C1 (U+0080 to U+009F, NEL among them).
inline bool has_control_character(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // C1 is C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

// Appends the UTF-8 bytes of one code point (at most U+10FFFF).
inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace somarel
