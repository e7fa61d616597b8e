// Text forms of shop and shift keys: Unicode lower-casing and the folding of
// the 19 accented lower-case letters.
#pragma once

#include <string>
#include <string_view>

namespace somarel::supabase {

// The text with "ã á à â" → a, "é è ê" → e, "í ì î" → i, "õ ó ò ô" → o,
// "ú ù û" → u, "ç" → c, "ñ" → n. Capitals, letters with a diaeresis and
// everything else stay as they are.
std::string fold_accents(std::string_view text);

// The full Unicode lower-case mapping of a UTF-8 text (İ becomes i and a
// combining dot, a final capital sigma ς). Bytes that are not well-formed
// UTF-8 are copied unchanged.
std::string lower_unicode(std::string_view text);

// Every blank (0x20 only) replaced by "_".
std::string blanks_to_underscores(std::string_view text);

}  // namespace somarel::supabase
