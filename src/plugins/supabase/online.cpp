#include "plugins/supabase/supabase_commands.h"

namespace somarel::supabase {

bool sb_online(const SupabaseClient& sb) {
  // Only the status counts: the probe never waits for a body.
  auto answer = send_rest(sb, Method::Get, "/rest/v1/?limit=0", false, BodyRead::Never);
  return answer.ok() && is_success(answer->status);
}

}  // namespace somarel::supabase
