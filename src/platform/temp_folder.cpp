#include "platform/temp_folder.h"

#include <stdlib.h>

namespace somarel::platform {

std::filesystem::path temp_folder() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = secure_getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

}  // namespace somarel::platform
