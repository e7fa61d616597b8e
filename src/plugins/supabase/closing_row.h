// The hosted row of one closing (`fechamentos_web`), built from the page's
// closing record.
#pragma once

#include <string>

#include "json/json_writer.h"

namespace somarel::supabase {

struct WebClosingRow {
  std::string id_fechamento;
  json::Value row;  // the 31 columns
};

// The shop key: a text `loja` lower-cased, accent-folded, blanks turned
// into "_"; "lumeira" when `loja` is missing or not a text.
std::string loja_key(const json::Value& estado);

// shop key + "_" + data + "_" + operador, lower-cased as a whole, blanks
// turned into "_" (date and operator not folded).
std::string make_closing_id(const std::string& shop_key, const std::string& data,
                            const std::string& operador);

// The row of a closing record of any JSON type (a record that is not an
// object gives the defaults, with the value kept under `dados`). The staff
// advance, instant-transfer and receivable balances come from `vales`,
// `pixcnpj` and `areceber` when those are numbers, else from the matching
// `total_` keys: the page puts lists under the first two and never sends
// the third. The row's `id_fechamento` is the record's own when that is a
// non-empty text, else make_closing_id of its shop, date and operator.
WebClosingRow build_web_closing_row(const json::Value& estado);

}  // namespace somarel::supabase
