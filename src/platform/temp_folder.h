// The system's temporary folder.
#pragma once

#include <filesystem>

namespace somarel::platform {

// std::filesystem::temp_directory_path (TMPDIR and the like when set to a
// folder); "/tmp" when that lookup fails.
std::filesystem::path temp_folder();

}  // namespace somarel::platform
