#include "plugins/supabase/text_fold.h"

#include <cctype>
#include <clocale>
#include <cwctype>
#include <locale.h>

#include "common/utf8.h"

namespace somarel::supabase {
namespace {

struct Fold {
  std::string_view from;
  char to;
};

constexpr Fold kFolds[] = {
    {"ã", 'a'}, {"á", 'a'}, {"à", 'a'}, {"â", 'a'}, {"é", 'e'}, {"è", 'e'}, {"ê", 'e'},
    {"í", 'i'}, {"ì", 'i'}, {"î", 'i'}, {"õ", 'o'}, {"ó", 'o'}, {"ò", 'o'}, {"ô", 'o'},
    {"ú", 'u'}, {"ù", 'u'}, {"û", 'u'}, {"ç", 'c'}, {"ñ", 'n'},
};

// One decoded code point and its length in bytes; length 0 for a byte that
// does not start a well-formed sequence.
struct Decoded {
  char32_t cp = 0;
  size_t len = 0;
};

Decoded decode_at(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  if (c < 0x80) return {c, 1};
  size_t len = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
  if (len == 0 || i + len > s.size()) return {};
  char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return {};
  }
  return {cp, len};
}

// glibc's C.UTF-8 carries the Unicode case tables; a locale object keeps
// the process-wide locale untouched.
locale_t unicode_ctype() {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

char32_t simple_lower(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  locale_t loc = unicode_ctype();
  if (loc == static_cast<locale_t>(0)) {
    // Without the tables, Latin-1 capitals still fold.
    return (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) ? cp + 32 : cp;
  }
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc));
}

bool is_cased_letter(char32_t cp) {
  locale_t loc = unicode_ctype();
  if (loc == static_cast<locale_t>(0)) return cp < 0x80 && std::isalpha(static_cast<int>(cp));
  return iswupper_l(static_cast<wint_t>(cp), loc) || iswlower_l(static_cast<wint_t>(cp), loc);
}

}  // namespace

std::string fold_accents(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool folded = false;
    for (const Fold& f : kFolds) {
      if (text.substr(i, f.from.size()) == f.from) {
        out += f.to;
        i += f.from.size();
        folded = true;
        break;
      }
    }
    if (!folded) out += text[i++];
  }
  return out;
}

std::string lower_unicode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool after_cased = false;  // for the final-sigma rule
  size_t i = 0;
  while (i < text.size()) {
    Decoded d = decode_at(text, i);
    if (d.len == 0) {
      out += text[i++];
      after_cased = false;
      continue;
    }
    if (d.cp == 0x130) {
      out += "i\xCC\x87";  // İ → i + U+0307
    } else if (d.cp == 0x3A3) {
      Decoded next = i + d.len < text.size() ? decode_at(text, i + d.len) : Decoded{};
      bool final_sigma = after_cased && !(next.len > 0 && is_cased_letter(next.cp));
      append_utf8(out, final_sigma ? 0x3C2 : 0x3C3);
    } else {
      append_utf8(out, simple_lower(d.cp));
    }
    after_cased = is_cased_letter(d.cp);
    i += d.len;
  }
  return out;
}

std::string blanks_to_underscores(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ' ') c = '_';
  }
  return out;
}

}  // namespace somarel::supabase
