#include "platform/temp_folder.h"

#include <system_error>

namespace somarel::platform {

std::filesystem::path temp_folder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return "/tmp";
  return folder;
}

}  // namespace somarel::platform
