// Where the main view may go: only the embedded page stays in the window;
// links to web, mail and telephone addresses go to the desktop's default
// handler; everything else is refused.
#pragma once

#include <string>
#include <string_view>

namespace somarel::shell {

enum class Destination {
  EmbeddedPage,  // the page on the application's scheme
  BlankFrame,    // about:blank / about:srcdoc, for frames the page builds
  External,      // http, https, mailto, tel: the desktop's default handler
  Refused,
};

// Classifies a navigation target. `main_frame` tells whether it is the
// view's main frame (frames may also hold blank documents).
Destination classify_navigation(std::string_view uri, bool main_frame);

// Whether `uri` is an address the shell-open plug-in may hand to the
// desktop (http, https, mailto, tel) and holds no control character.
bool is_external_address(std::string_view uri);

// Whether UTF-8 `text` holds a control character (C0, DEL, C1) or a line or
// paragraph separator: what an address handed on must never hold.
bool breaks_address(std::string_view text);

// Whether `origin`, as a document serialises its own (self.origin), is the
// embedded page's: "somarel://localhost" exactly.
bool is_page_origin(std::string_view origin);

// The path of a request on the application's scheme ("/index.html"), or
// empty when `uri` is not on the scheme's page host.
std::string scheme_request_path(std::string_view uri);

}  // namespace somarel::shell
