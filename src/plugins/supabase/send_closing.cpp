#include "plugins/supabase/closing_row.h"
#include "plugins/supabase/supabase_commands.h"

namespace somarel::supabase {

Result<json::Value> sb_salvar_fechamento(const SupabaseClient& sb, const json::Value& estado) {
  WebClosingRow closing = build_web_closing_row(estado);
  // The conflict target makes a re-send of the same closing merge into its
  // stored row; without it the server's primary key decides and a re-send
  // clashes on id_fechamento (409, nothing written).
  Status written = post_write(sb, "/rest/v1/fechamentos_web?on_conflict=id_fechamento",
                              "resolution=merge-duplicates", json::write(closing.row));
  if (!written.ok()) return std::move(written).take_error();
  return json::Value{{"id_fechamento", closing.id_fechamento}, {"ok", true}};
}

}  // namespace somarel::supabase
