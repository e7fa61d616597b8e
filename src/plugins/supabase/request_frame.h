// The request frame every hosted-database command shares: the header set,
// the "Prefer" header, and percent-encoding of query values.
#pragma once

#include <string>
#include <string_view>

#include "plugins/supabase/http_client.h"

namespace somarel::supabase {

struct SupabaseClient;

// "Authorization: Bearer <key>", "apikey: <key>", "Content-Type:
// application/json", in that order; the key is the service key when
// `use_service_key` is set, else the anonymous key.
HeaderSet rest_headers(const SupabaseClient& client, bool use_service_key);

// Adds "Prefer: <value>" after the headers already set.
void with_prefer_header(HttpRequest& request, std::string value);

// Whether a value can stand in a header: no byte 0x00-0x08, 0x0A-0x1F or
// 0x7F (the tab and bytes from 0x80 up pass).
bool header_value_ok(std::string_view value);

// A query value: A-Z a-z 0-9 - . _ ~ copied, every other byte "%XX" in
// upper-case hexadecimal.
std::string percent_encode(std::string_view text);

}  // namespace somarel::supabase
