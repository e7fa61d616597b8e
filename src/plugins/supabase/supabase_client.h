// SupabaseClient: the hosted database's base address, its two API keys and
// the one HTTP client of the run; read-only after start-up. Also the one
// request path every command goes through and the judgement of answers.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "json/json_writer.h"
#include "plugins/supabase/http_client.h"

namespace somarel::supabase {

struct SupabaseClient {
  std::string anon_key;     // every read and the probe
  std::string service_key;  // every write (POST, PATCH)
  std::string base_url;     // origin without trailing slash
  std::shared_ptr<HttpClient> http_client;
};

// Start-up's constructor: the keys as given, the installation's base
// address, and an HTTP client whose every request is bounded by 15 seconds.
// The error text is the fatal cause (start-up prints "libcurl client: …").
Result<std::shared_ptr<SupabaseClient>> make_supabase_client(std::string base_url,
                                                             std::string anon_key,
                                                             std::string service_key);

inline constexpr long kRequestTimeoutSeconds = 15;

// One REST request: `base_url` + `path_and_query`, the header set of the
// chosen key, then "Prefer" and the body for writes; `body_read` says which
// answer bodies are read at all. A header value that cannot stand in a
// header sends nothing and fails as an Http error ("HTTP error: builder
// error"); no answer fails as an Http error with the client's description.
// Any answer, whatever its status, is a value.
Result<HttpAnswer> send_rest(const SupabaseClient& client, Method method,
                             const std::string& path_and_query, bool use_service_key,
                             BodyRead body_read,
                             const std::optional<std::string>& prefer = std::nullopt,
                             const std::string& body = std::string());

inline bool is_success(long status) { return status >= 200 && status <= 299; }

// Judges a read: 2xx with a body that is one JSON array gives the array;
// 2xx otherwise the decoding error; any other status the answer error
// "API error: HTTP {status}: {body}".
Result<json::Value> judge_rows(const HttpAnswer& answer);

// The first element of a judged array, or null when it is empty.
json::Value first_or_null(const json::Value& rows);

// Judges a write: 2xx succeeds (its body is not read); any other status is
// the answer error.
Status judge_write(const HttpAnswer& answer);

// GET with the anonymous key, judged as rows.
Result<json::Value> read_rows(const SupabaseClient& client, const std::string& path_and_query);

// The first of those rows, or null when there is none.
Result<json::Value> read_first_row(const SupabaseClient& client, const std::string& path_and_query);

// POST of `body` with the service key and "Prefer: <prefer>", judged as a
// write: a 2xx answer ends the request once its headers are in.
Status post_write(const SupabaseClient& client, const std::string& path_and_query,
                  const std::string& prefer, const std::string& body);

}  // namespace somarel::supabase
