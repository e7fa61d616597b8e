#include "plugins/supabase/http_client.h"

#include <curl/curl.h>

namespace somarel::supabase {

struct HttpClient {
  CURL* handle = nullptr;
  long timeout_seconds = 15;
  std::mutex lock;  // one request at a time on the handle

  ~HttpClient() {
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
};

namespace {

size_t append_body(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// libcurl's header list for the request. An empty value needs the
// "Name;" form ("Name:" would remove the header). "Expect:" stops libcurl
// from adding "Expect: 100-continue" to larger bodies, so curl's own
// "Accept: */*" stays the only header we did not set.
curl_slist* header_list(const HeaderSet& headers) {
  curl_slist* list = nullptr;
  auto add = [&list](const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) {
      curl_slist_free_all(list);
      list = nullptr;
      return false;
    }
    list = grown;
    return true;
  };
  for (const auto& [name, value] : headers) {
    if (!add(value.empty() ? name + ";" : name + ": " + value)) return nullptr;
  }
  if (!add("Expect:")) return nullptr;
  return list;
}

}  // namespace

Result<std::shared_ptr<HttpClient>> make_http_client(long timeout_seconds) {
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) {
    return fail(std::string("curl_global_init failed: ") + curl_easy_strerror(global));
  }
  auto client = std::make_shared<HttpClient>();
  client->handle = curl_easy_init();
  if (client->handle == nullptr) return fail("curl_easy_init gave no handle");
  client->timeout_seconds = timeout_seconds;
  return client;
}

Result<HttpAnswer> http_send(HttpClient& client, const HttpRequest& request) {
  std::lock_guard<std::mutex> guard(client.lock);
  CURL* h = client.handle;
  const std::string no_answer = "error sending request for url (" + request.url + ")";

  // A reset drops the previous request's options but keeps the connection
  // cache, so the next request to the same host reuses the connection.
  curl_easy_reset(h);
  curl_slist* headers = header_list(request.headers);
  if (headers == nullptr) return fail(no_answer);

  HttpAnswer answer;
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, client.timeout_seconds);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer.body);
  switch (request.method) {
    case Method::Get:
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
      break;
    case Method::Post:
    case Method::Patch:
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
      if (request.method == Method::Patch) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PATCH");
      break;
  }

  CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Leave no pointer into this call's data behind on the handle.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
  curl_slist_free_all(headers);

  if (rc != CURLE_OK && status == 0) return fail(no_answer);
  answer.status = status;
  answer.body_complete = rc == CURLE_OK;
  return answer;
}

}  // namespace somarel::supabase
