/*
 * Serves the page's files from a GResource compiled into the program. A fixed table maps each
 * request path to its resource path and content type. check_assets probes every entry without
 * reading its data, and find_asset loads the bytes of the one entry whose key matches.
 */
#include "shell/assets.h"

#include <gio/gio.h>

// Made by glib-compile-resources from page/ (see CMakeLists.txt).
extern "C" GResource* somarel_page_get_resource(void);

namespace somarel::shell {

namespace {

struct Entry {
  const char* key;
  const char* resource_path;
  const char* content_type;
};

const Entry kEntries[] = {
    {"/index.html", "/somarel/page/index.html", "text/html; charset=utf-8"},
    {"/logo.png", "/somarel/page/logo.png", "image/png"},
};

}  // namespace

Status check_assets() {
  for (const Entry& e : kEntries) {
    gsize size = 0;
    guint32 flags = 0;
    if (!g_resource_get_info(somarel_page_get_resource(), e.resource_path,
                             G_RESOURCE_LOOKUP_FLAGS_NONE, &size, &flags, nullptr))
      return fail(std::string("asset ") + e.key + " missing from the program");
  }
  return ok_status();
}

Result<Asset> find_asset(std::string_view path) {
  for (const Entry& e : kEntries) {
    // Keys must match exactly, so "/index.html?x" or "/" finds nothing.
    if (path != e.key) continue;
    GError* error = nullptr;
    GBytes* bytes = g_resource_lookup_data(somarel_page_get_resource(), e.resource_path,
                                           G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
    if (bytes == nullptr) {
      std::string text = std::string("asset ") + e.key + " unreadable: " +
                         (error ? error->message : "unknown error");
      // The GError is freed once its message has been copied into the text.
      g_clear_error(&error);
      return fail(text);
    }
    return Asset{bytes, e.content_type};
  }
  return fail("no asset at " + std::string(path));
}

}  // namespace somarel::shell
