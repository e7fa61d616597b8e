/*
 * Produces the lower-cased and accent-folded forms of shop and shift texts. lower_unicode decodes
 * UTF-8 step by step and lowers each code point. It uses a C.UTF-8 locale object created on first
 * use, with ASCII and Latin-1 fallbacks when that locale is unavailable. fold_accents then
 * replaces the listed accented letters with plain letters by matching bytes.
 */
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

// glibc's C.UTF-8 carries the Unicode case tables; a locale object keeps
// the process-wide locale untouched.
locale_t unicode_ctype() {
  // Created once on first use. A null result makes both helpers below take their fallbacks.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

char32_t simple_lower(char32_t cp) {
  // ASCII needs no table: 'A' (65) plus 32 gives 'a' (97).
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
      // Patterns are compared as bytes at position i, in table order. A byte that matches none is
      // copied alone, so other multi-byte letters pass through unchanged.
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
    const Utf8Step d = decode_utf8_at(text, i);
    if (!d.ok()) {
      // A malformed sequence is copied as it is and ends the run of cased letters.
      out.append(text.substr(i, d.length));
      i += d.length;
      after_cased = false;
      continue;
    }
    if (d.cp == 0x130) {
      out += "i\xCC\x87";  // İ → i + U+0307
    } else if (d.cp == 0x3A3) {
      bool next_cased = false;
      if (i + d.length < text.size()) {
        const Utf8Step next = decode_utf8_at(text, i + d.length);
        next_cased = next.ok() && is_cased_letter(next.cp);
      }
      // Word-final sigma: in "ΟΔΟΣ" the Σ follows a cased letter and ends the text, so it becomes
      // ς. A Σ that starts a word stays σ.
      bool final_sigma = after_cased && !next_cased;
      append_utf8(out, final_sigma ? 0x3C2 : 0x3C3);
    } else {
      append_utf8(out, simple_lower(d.cp));
    }
    after_cased = is_cased_letter(d.cp);
    i += d.length;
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
