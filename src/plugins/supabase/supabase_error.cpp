#include "plugins/supabase/supabase_error.h"

#include "common/utf8.h"

namespace somarel::supabase {
namespace {

// Each maximal ill-formed piece becomes one U+FFFD; well-formed sequences
// are copied.
std::string utf8_lossy(const std::string& bytes) {
  if (is_valid_utf8(bytes)) return bytes;
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
               : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (len > 0 && i + len <= bytes.size() &&
        is_valid_utf8(std::string_view(bytes).substr(i, len))) {
      out.append(bytes, i, len);
      i += len;
      continue;
    }
    out += "\xEF\xBF\xBD";
    ++i;
    while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80 && len > 1) {
      ++i;
      --len;
    }
  }
  return out;
}

}  // namespace

std::string supabase_error_to_string(const SupabaseError& error) {
  return (error.kind == SupabaseError::Kind::Http ? "HTTP error: " : "API error: ") + error.message;
}

Error to_error(const SupabaseError& error) { return fail(supabase_error_to_string(error)); }

Error http_error(std::string description) {
  return to_error({SupabaseError::Kind::Http, std::move(description)});
}

Error api_error(std::string message) {
  return to_error({SupabaseError::Kind::Api, std::move(message)});
}

std::string answer_text(const HttpAnswer& answer) {
  return answer.body_complete ? utf8_lossy(answer.body) : std::string();
}

Error api_status_error(const HttpAnswer& answer) {
  return api_error("HTTP " + std::to_string(answer.status) + ": " + answer_text(answer));
}

}  // namespace somarel::supabase
