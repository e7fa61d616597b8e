// SupabaseError: the failure of every hosted-database command, and its text
// as the page sees it.
#pragma once

#include <string>

#include "common/result.h"
#include "plugins/supabase/http_client.h"

namespace somarel::supabase {

struct SupabaseError {
  enum class Kind { Http, Api };
  Kind kind = Kind::Http;
  // Http: the HTTP client's description; Api: the message.
  std::string message;
};

// "HTTP error: {message}" or "API error: {message}".
std::string supabase_error_to_string(const SupabaseError& error);

// The command's error value carrying the text above.
Error to_error(const SupabaseError& error);

// Http error with the HTTP client's description.
Error http_error(std::string description);

// Api error with a message of its own.
Error api_error(std::string message);

// Api error for a refused status: "HTTP {status}: {body}", the body read as
// text (empty when it could not be read to its end, invalid UTF-8 replaced
// by U+FFFD), never cut.
Error api_status_error(const HttpAnswer& answer);

// The answer body as text for the page and the log: empty when it could not
// be read whole, invalid UTF-8 sequences replaced by U+FFFD.
std::string answer_text(const HttpAnswer& answer);

// The decoding error of a 2xx body that is not the expected JSON.
inline constexpr const char* kDecodingError = "error decoding response body";

}  // namespace somarel::supabase
