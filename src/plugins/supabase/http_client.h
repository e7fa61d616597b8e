// The one blocking HTTP client of the run: a libcurl easy handle reused for
// every request. Every request goes out on a connection of its own, closed
// once its answer is in: a kept connection can hold bytes the server left on
// it (an answer sent twice, a body longer than its Content-Length, a 408
// sent while idle), which libcurl would take as the next request's answer;
// and libcurl sends a request again by itself when a kept connection turns
// out dead before any answer, while a write must reach the server at most
// once.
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

// Which answer bodies a request reads. A body that is not read is not waited
// for: the request ends as soon as the status and headers are in.
enum class BodyRead {
  Always,
  OnFailure,  // only when the status is outside 200-299
  Never,
};

struct HttpRequest {
  Method method = Method::Get;
  std::string url;
  HeaderSet headers;
  std::string body;  // sent only with POST and PATCH
  BodyRead body_read = BodyRead::Always;
};

// What came back. `status` is the answer's status code; `body_complete` is
// false when the answer's body was not read to its end (not wanted, or the
// time-out or the connection ended while reading), in which case `body`
// holds whatever arrived.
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
// TLS failure, time-out or a closed connection before the header block
// ended, an unusable address).
// Requests are serialised on the handle, so calls from several threads are
// safe.
Result<HttpAnswer> http_send(HttpClient& client, const HttpRequest& request);

}  // namespace somarel::supabase
