#include "platform/data_folder.h"

#include <glib.h>

namespace somarel::platform {

std::optional<std::filesystem::path> local_app_data_folder() {
  // GLib follows the desktop's conventions ($XDG_DATA_HOME, else
  // ~/.local/share). A relative answer is no usable folder.
  const gchar* dir = g_get_user_data_dir();
  if (dir == nullptr || dir[0] == '\0') return std::nullopt;
  std::filesystem::path path(dir);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::filesystem::path data_folder() {
  auto base = local_app_data_folder();
  if (!base) return std::filesystem::path("Somarel");
  return *base / "Somarel";
}

}  // namespace somarel::platform
