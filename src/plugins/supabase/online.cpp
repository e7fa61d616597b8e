#include "plugins/supabase/supabase_commands.h"

namespace somarel::supabase {

bool sb_online(const SupabaseClient& sb) {
  auto answer = send_rest(sb, Method::Get, "/rest/v1/?limit=0", false);
  return answer.ok() && is_success(answer->status);
}

}  // namespace somarel::supabase
