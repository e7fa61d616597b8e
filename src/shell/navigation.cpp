#include "shell/navigation.h"

#include <glib.h>

#include "common/utf8.h"
#include "shell/app_context.h"

namespace somarel::shell {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The scheme of a URI in lower case, or empty when it has none.
std::string scheme_of(std::string_view uri) {
  size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (size_t i = 0; i < colon; ++i) {
    char c = uri[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return {};
  }
  return lower(uri.substr(0, colon));
}

}  // namespace

std::string scheme_request_path(std::string_view uri) {
  GError* error = nullptr;
  std::string text(uri);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error);
  if (parsed == nullptr) {
    g_clear_error(&error);
    return {};
  }
  std::string path;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  if (scheme && lower(scheme) == kScheme && host && lower(host) == kPageHost &&
      g_uri_get_port(parsed) == -1 && g_uri_get_userinfo(parsed) == nullptr)
    path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  return path;
}

bool breaks_address(std::string_view text) {
  // U+2028 and U+2029, the line and paragraph separators, are E2 80 A8/A9.
  return has_control_character(text) || text.find("\xe2\x80\xa8") != std::string_view::npos ||
         text.find("\xe2\x80\xa9") != std::string_view::npos;
}

bool is_external_address(std::string_view uri) {
  // A handler may read a line break or a NUL as the end of the address, or
  // as the start of another argument.
  if (breaks_address(uri)) return false;
  const std::string scheme = scheme_of(uri);
  if (scheme == "http" || scheme == "https")
    return uri.size() > scheme.size() + 3 && uri.substr(scheme.size(), 3) == "://";
  if (scheme == "mailto" || scheme == "tel") return uri.size() > scheme.size() + 1;
  return false;
}

bool is_page_origin(std::string_view origin) {
  // A document's origin is written with its scheme and host in lower case,
  // and these carry no port.
  return origin == std::string(kScheme) + "://" + kPageHost;
}

Destination classify_navigation(std::string_view uri, bool main_frame) {
  if (scheme_request_path(uri) == "/index.html") return Destination::EmbeddedPage;
  if (!main_frame && (uri == "about:blank" || uri == "about:srcdoc")) return Destination::BlankFrame;
  if (is_external_address(uri)) return Destination::External;
  return Destination::Refused;
}

}  // namespace somarel::shell
