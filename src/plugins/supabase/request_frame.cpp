/*
 * Builds the pieces every REST request shares: the header set that carries the key, an appended
 * Prefer header, a check on header values and the encoding of query values.
 */
#include "plugins/supabase/request_frame.h"

#include "plugins/supabase/supabase_client.h"

namespace somarel::supabase {

HeaderSet rest_headers(const SupabaseClient& client, bool use_service_key) {
  const std::string& key = use_service_key ? client.service_key : client.anon_key;
  return {{"Authorization", "Bearer " + key}, {"apikey", key}, {"Content-Type", "application/json"}};
}

void with_prefer_header(HttpRequest& request, std::string value) {
  request.headers.emplace_back("Prefer", std::move(value));
}

bool header_value_ok(std::string_view value) {
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    // Control bytes other than tab are rejected, so a value holding "\r\n" fails before it could
    // split a header.
    if ((c <= 0x1F && c != 0x09) || c == 0x7F) return false;
  }
  return true;
}

std::string percent_encode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      // The high nibble is written first, then the low one: a blank (0x20) gives "%20" and "/"
      // (0x2F) gives "%2F".
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace somarel::supabase
