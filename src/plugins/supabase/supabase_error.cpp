/*
 * Turns failures into the command's error text by prefixing the kind. For example, status 409 with
 * body "dup" becomes "API error: HTTP 409: dup".
 */
#include "plugins/supabase/supabase_error.h"

#include "common/utf8.h"

namespace somarel::supabase {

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
  // An incomplete body yields empty text, so only whole bodies reach the message.
  return answer.body_complete ? utf8_lossy(answer.body) : std::string();
}

Error api_status_error(const HttpAnswer& answer) {
  return api_error("HTTP " + std::to_string(answer.status) + ": " + answer_text(answer));
}

}  // namespace somarel::supabase
