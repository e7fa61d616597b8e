/*
 * Loads and saves a shop's custom lists. Loading takes the first row of listas_personalizadas
 * whose loja matches. Saving posts one row with merge-duplicates, so an existing row for that shop
 * is upserted rather than duplicated.
 */
#include "plugins/supabase/request_frame.h"
#include "plugins/supabase/supabase_commands.h"

namespace somarel::supabase {

Result<json::Value> sb_carregar_listas(const SupabaseClient& sb, const std::string& loja) {
  return read_first_row(sb, "/rest/v1/listas_personalizadas?loja=eq." + percent_encode(loja) +
                                "&limit=1&select=*");
}

Result<json::Value> sb_salvar_listas(const SupabaseClient& sb, const std::string& loja,
                                     const json::Value& listas) {
  json::Value row = json::Value::object();
  row["loja"] = loja;
  for (const char* key : {"operadores", "gerentes", "despesas_custom", "clientes"}) {
    // All four keys are sent, null when missing or when listas is not an object, so saving a
    // partial object clears the lists it leaves out.
    row[key] = listas.is_object() ? listas.value(key, json::Value(nullptr)) : json::Value(nullptr);
  }
  Status written = post_write(sb, "/rest/v1/listas_personalizadas", "resolution=merge-duplicates",
                              json::write(row));
  if (!written.ok()) return std::move(written).take_error();
  return json::Value{{"ok", true}};
}

}  // namespace somarel::supabase
