/*
 * Turns a page closing record into the hosted row. Small helpers each read one member with a type
 * check and fall back to a default (0, empty text, "manha" or "lumeira") when the member is
 * missing or of the wrong type. In this way a record of any shape still yields every column.
 * build_web_closing_row derives the shop key and id first, then fills the text, integer,
 * copied-record and numeric columns.
 */
#include "plugins/supabase/closing_row.h"

#include <cstdint>
#include <limits>

#include "plugins/supabase/text_fold.h"

namespace somarel::supabase {
namespace {

// Null both for a missing key and for a record that is not an object, so every helper below treats
// a non-object record as empty.
const json::Value* member(const json::Value& estado, const char* key) {
  if (!estado.is_object()) return nullptr;
  auto it = estado.find(key);
  return it == estado.end() ? nullptr : &*it;
}

// A JSON number under the key, else 0; always a floating-point value.
double number_rule(const json::Value& estado, const char* key) {
  const json::Value* v = member(estado, key);
  return (v != nullptr && v->is_number()) ? v->get<double>() : 0.0;
}

// The number under `key` when it is one, else the number under `fallback`.
double number_or(const json::Value& estado, const char* key, const char* fallback) {
  const json::Value* v = member(estado, key);
  // For example, {"vales": [..], "total_vales": 40} gives 40.0, since a list under vales is not a
  // number.
  return (v != nullptr && v->is_number()) ? v->get<double>() : number_rule(estado, fallback);
}

// A JSON integer within the signed 64-bit range, else 0.
int64_t integer_rule(const json::Value& estado, const char* key) {
  const json::Value* v = member(estado, key);
  if (v == nullptr || !v->is_number_integer()) return 0;
  // Unsigned integers above the signed maximum, such as 2^63, become 0 rather than wrapping. A
  // fraction such as 2.5 is not an integer and also gives 0.
  if (v->is_number_unsigned()) {
    auto n = v->get<uint64_t>();
    return n <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? static_cast<int64_t>(n) : 0;
  }
  return v->get<int64_t>();
}

std::string text_rule(const json::Value& estado, const char* key) {
  const json::Value* v = member(estado, key);
  return (v != nullptr && v->is_string()) ? v->get<std::string>() : std::string();
}

std::string shift_rule(const json::Value& estado) {
  const json::Value* v = member(estado, "turno");
  if (v == nullptr || !v->is_string()) return "manha";
  // The shift is lower-cased and accent-folded but keeps its blanks, unlike the shop key.
  return fold_accents(lower_unicode(v->get<std::string>()));
}

}  // namespace

std::string loja_key(const json::Value& estado) {
  const json::Value* v = member(estado, "loja");
  if (v == nullptr || !v->is_string()) return "lumeira";
  return blanks_to_underscores(fold_accents(lower_unicode(v->get<std::string>())));
}

std::string make_closing_id(const std::string& shop_key, const std::string& data,
                            const std::string& operador) {
  // Lower-casing applies to the joined text. For example, ("lumeira", "d", "Op 1") gives
  // "lumeira_d_op_1".
  return blanks_to_underscores(lower_unicode(shop_key + "_" + data + "_" + operador));
}

WebClosingRow build_web_closing_row(const json::Value& estado) {
  WebClosingRow out;
  std::string shop = loja_key(estado);
  std::string data = text_rule(estado, "data");
  std::string operador = text_rule(estado, "operador");
  // The record's own key when it carries one: the page's draft keeps the
  // key of the hosted row it was taken from, which a correction of the
  // shop, date or operator leaves as it was.
  std::string own = text_rule(estado, "id_fechamento");
  // An empty own key counts as none and falls back to the derived id.
  out.id_fechamento = own.empty() ? make_closing_id(shop, data, operador) : std::move(own);

  json::Value row = json::Value::object();
  row["id_fechamento"] = out.id_fechamento;
  row["loja"] = shop;
  row["data"] = data;
  row["operador"] = operador;
  row["turno"] = shift_rule(estado);
  row["observacoes"] = text_rule(estado, "observacoes");
  row["clientes"] = integer_rule(estado, "clientes");
  row["frango"] = integer_rule(estado, "frango");
  // The whole record, of whatever type, is kept under dados, so nothing the typed columns leave
  // out is lost.
  row["dados"] = estado;

  row["saldo_troco"] = number_rule(estado, "saldo_troco");
  row["saldo_credito"] = number_rule(estado, "credito");
  row["saldo_debito"] = number_rule(estado, "debito");
  row["saldo_alimentacao"] = number_rule(estado, "alimentacao");
  row["saldo_vales"] = number_or(estado, "vales", "total_vales");
  row["saldo_pixcnpj"] = number_or(estado, "pixcnpj", "total_pixcnpj");
  row["saldo_areceber"] = number_or(estado, "areceber", "total_areceber");
  row["saldo_esperado"] = number_rule(estado, "saldo_esperado");
  row["fechamento_dinheiro"] = number_rule(estado, "fd");
  row["fechamento_cartoes"] = number_rule(estado, "fc");
  row["fechamento_areceber"] = number_rule(estado, "fr");
  row["vendas"] = number_rule(estado, "vendas");
  // The ten total_ columns keep the record's key names. With the 21 columns above, they make the
  // 31 the row carries.
  for (const char* key : {"total_sangrias", "total_despesas", "total_pixcnpj", "total_vales",
                          "total_areceber", "total_cancelamentos", "total_cartao_credito",
                          "total_cartao_debito", "total_cartao_alimentacao", "total_cartao_pix"}) {
    row[key] = number_rule(estado, key);
  }
  out.row = std::move(row);
  return out;
}

}  // namespace somarel::supabase
