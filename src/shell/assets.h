// The embedded assets: the page and its picture, compiled into the program
// at build time and looked up by request path. Every other path is refused.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

typedef struct _GBytes GBytes;

namespace somarel::shell {

// One asset as served: its bytes (unchanged) and content type.
struct Asset {
  GBytes* bytes = nullptr;  // owned by the caller (g_bytes_unref)
  std::string content_type;
};

// Ok when every key of the table is present in the program.
Status check_assets();

// The asset for a request path ("/index.html"), or an error text for any
// path that is not a key of the table.
Result<Asset> find_asset(std::string_view path);

}  // namespace somarel::shell
