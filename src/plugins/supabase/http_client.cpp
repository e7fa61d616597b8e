#include "plugins/supabase/http_client.h"

#include <curl/curl.h>

#include <string_view>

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

// Follows the answer's header blocks as libcurl hands them over line by
// line: interim (1xx) blocks are skipped; the final block counts only once
// its closing blank line has arrived, so a block cut short is no answer.
struct HeaderProgress {
  BodyRead body_read = BodyRead::Always;
  long status = 0;        // of the block being read
  bool complete = false;  // the final block has ended
  bool stopped = false;   // the transfer was ended there, the body unwanted
};

bool body_wanted(BodyRead body_read, long status) {
  switch (body_read) {
    case BodyRead::Always:
      return true;
    case BodyRead::OnFailure:
      return status < 200 || status > 299;
    case BodyRead::Never:
      return false;
  }
  return true;
}

size_t on_header(char* data, size_t size, size_t count, void* out) {
  auto* progress = static_cast<HeaderProgress*>(out);
  const size_t n = size * count;
  if (progress->complete) return n;  // trailers after the body
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // "HTTP/1.1 201 Created", "HTTP/2 200": three digits after the blank.
    long status = 0;
    size_t blank = line.find(' ');
    if (blank != std::string_view::npos) {
      for (char c : line.substr(blank + 1, 3)) {
        if (c < '0' || c > '9') break;
        status = status * 10 + (c - '0');
      }
    }
    progress->status = status;
  } else if ((line == "\r\n" || line == "\n") && progress->status >= 200) {
    progress->complete = true;
    if (!body_wanted(progress->body_read, progress->status)) {
      progress->stopped = true;
      return 0;  // ends the transfer (CURLE_WRITE_ERROR)
    }
  }
  return n;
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

  // A reset drops the previous request's options (the connection cache is
  // kept, but no request below takes a connection from it).
  curl_easy_reset(h);
  curl_slist* headers = header_list(request.headers);
  if (headers == nullptr) return fail(no_answer);

  HttpAnswer answer;
  HeaderProgress progress;
  progress.body_read = request.body_read;
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, client.timeout_seconds);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &progress);
  // A proxy's own answer to CONNECT is not the server's header block.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // A new connection for this request alone, so no byte another request
  // left behind can be read as this one's answer, and none of this one's is
  // left for the next.
  curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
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
  // Leave no pointer into this call's data behind on the handle.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, nullptr);
  curl_slist_free_all(headers);

  if (!progress.complete) return fail(no_answer);
  answer.status = progress.status;
  answer.body_complete = rc == CURLE_OK && !progress.stopped;
  if (progress.stopped) answer.body.clear();
  return answer;
}

}  // namespace somarel::supabase
