// The one blocking HTTP client of the run: a libcurl easy handle reused for
// every request, so connections are kept between requests.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace somarel::supabase {

// An ordered list of header names and values (names compared without
// regard to letter case by whoever reads them).
using HeaderSet = std::vector<std::pair<std::string, std::string>>;

enum class Method { Get, Post, Patch };

struct HttpRequest {
  Method method = Method::Get;
  std::string url;
  HeaderSet headers;
  std::string body;  // sent only with POST and PATCH
};

// What came back. `status` is the answer's status code; `body_complete` is
// false when the answer's body could not be read to its end (the time-out or
// the connection ended while reading), in which case `body` holds whatever
// arrived.
struct HttpAnswer {
  long status = 0;
  std::string body;
  bool body_complete = true;
};

struct HttpClient;

// Builds the client: every request bounded by `timeout_seconds` in total
// (connecting, sending, reading), the system's certificate store with
// libcurl's default TLS checks, no user agent and no default header of its
// own. Fails with the cause when libcurl cannot give a handle.
Result<std::shared_ptr<HttpClient>> make_http_client(long timeout_seconds);

// Sends one request and waits for its answer. Fails with the description
// "error sending request for url (URL)" when no answer came (no connection,
// TLS failure, time-out before the status line, an unusable address).
// Requests are serialised on the handle, so calls from several threads are
// safe.
Result<HttpAnswer> http_send(HttpClient& client, const HttpRequest& request);

}  // namespace somarel::supabase
