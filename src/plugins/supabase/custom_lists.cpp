#include "plugins/supabase/request_frame.h"
#include "plugins/supabase/supabase_commands.h"

namespace somarel::supabase {

Result<json::Value> sb_carregar_listas(const SupabaseClient& sb, const std::string& loja) {
  auto answer = send_rest(sb, Method::Get,
                          "/rest/v1/listas_personalizadas?loja=eq." + percent_encode(loja) +
                              "&limit=1&select=*",
                          false);
  if (!answer.ok()) return std::move(answer).take_error();
  auto rows = judge_rows(answer.value());
  if (!rows.ok()) return rows;
  return first_or_null(rows.value());
}

Result<json::Value> sb_salvar_listas(const SupabaseClient& sb, const std::string& loja,
                                     const json::Value& listas) {
  json::Value row = json::Value::object();
  row["loja"] = loja;
  for (const char* key : {"operadores", "gerentes", "despesas_custom", "clientes"}) {
    auto it = listas.is_object() ? listas.find(key) : listas.end();
    row[key] = (listas.is_object() && it != listas.end()) ? *it : json::Value(nullptr);
  }
  auto answer = send_rest(sb, Method::Post, "/rest/v1/listas_personalizadas", true,
                          "resolution=merge-duplicates", json::write(row));
  if (!answer.ok()) return std::move(answer).take_error();
  Status written = judge_write(answer.value());
  if (!written.ok()) return std::move(written).take_error();
  return json::Value{{"ok", true}};
}

}  // namespace somarel::supabase
