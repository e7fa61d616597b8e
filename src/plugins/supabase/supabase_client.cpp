/*
 * Builds the client state and runs every REST request through send_rest. send_rest assembles the
 * URL and headers, refuses unusable header values before anything is sent, and turns a failure
 * with no answer into an Http error. judge_rows and judge_write then turn an answer into rows or a
 * status, checking the status before the body. read_rows, read_first_row and post_write chain
 * these two steps.
 */
#include "plugins/supabase/supabase_client.h"

#include "json/json_reader.h"
#include "plugins/supabase/request_frame.h"
#include "plugins/supabase/supabase_error.h"

namespace somarel::supabase {

Result<std::shared_ptr<SupabaseClient>> make_supabase_client(std::string base_url,
                                                             std::string anon_key,
                                                             std::string service_key) {
  auto http = make_http_client(kRequestTimeoutSeconds);
  if (!http.ok()) return fail(http.error());
  auto client = std::make_shared<SupabaseClient>();
  client->anon_key = std::move(anon_key);
  client->service_key = std::move(service_key);
  client->base_url = std::move(base_url);
  client->http_client = std::move(http.value());
  return client;
}

Result<HttpAnswer> send_rest(const SupabaseClient& client, Method method,
                             const std::string& path_and_query, bool use_service_key,
                             BodyRead body_read, const std::optional<std::string>& prefer,
                             const std::string& body) {
  HttpRequest request;
  request.method = method;
  request.body_read = body_read;
  request.url = client.base_url + path_and_query;
  request.headers = rest_headers(client, use_service_key);
  // A GET never carries Prefer or a body, even when the caller passes them.
  if (method != Method::Get) {
    if (prefer) with_prefer_header(request, *prefer);
    request.body = body;
  }
  // This check runs after Prefer is added, so both keys and the Prefer value are all validated.
  // One bad byte means nothing is sent.
  for (const auto& header : request.headers) {
    if (!header_value_ok(header.second)) return http_error("builder error");
  }
  // A client built without its HTTP client fails with the same text instead of being dereferenced.
  if (!client.http_client) return http_error("builder error");
  auto answer = http_send(*client.http_client, request);
  if (!answer.ok()) return http_error(answer.error());
  return std::move(answer.value());
}

Result<json::Value> judge_rows(const HttpAnswer& answer) {
  // The status comes first: a refused answer is the API error even when its body was not read.
  if (!is_success(answer.status)) return api_status_error(answer);
  if (!answer.body_complete) return http_error(kDecodingError);
  Result<json::Value> rows = json::parse(answer.body);
  // Valid JSON that is not an array, such as an object, still gives the decoding error.
  if (!rows.ok() || !rows->is_array()) return http_error(kDecodingError);
  return std::move(*rows);
}

json::Value first_or_null(const json::Value& rows) {
  if (!rows.is_array() || rows.empty()) return nullptr;
  return rows.front();
}

Status judge_write(const HttpAnswer& answer) {
  if (!is_success(answer.status)) return api_status_error(answer);
  return ok_status();
}

Result<json::Value> read_rows(const SupabaseClient& client, const std::string& path_and_query) {
  auto answer = send_rest(client, Method::Get, path_and_query, false, BodyRead::Always);
  if (!answer.ok()) return std::move(answer).take_error();
  return judge_rows(answer.value());
}

Result<json::Value> read_first_row(const SupabaseClient& client, const std::string& path_and_query) {
  auto rows = read_rows(client, path_and_query);
  if (!rows.ok()) return rows;
  return first_or_null(rows.value());
}

Status post_write(const SupabaseClient& client, const std::string& path_and_query,
                  const std::string& prefer, const std::string& body) {
  // With OnFailure, a 2xx answer ends once its headers are in, while a refused answer's body is
  // read for the error text.
  auto answer = send_rest(client, Method::Post, path_and_query, true, BodyRead::OnFailure, prefer, body);
  if (!answer.ok()) return std::move(answer).take_error();
  return judge_write(answer.value());
}

}  // namespace somarel::supabase
