// Where the program keeps its files: the user's local application-data
// folder (the data home on this system) joined with the program's folder.
#pragma once

#include <filesystem>
#include <optional>

namespace somarel::platform {

// The local application-data folder, or nothing when it cannot be found.
std::optional<std::filesystem::path> local_app_data_folder();

// The data folder: the local application-data folder joined with "Somarel";
// the relative path "Somarel" when the lookup fails.
std::filesystem::path data_folder();

}  // namespace somarel::platform
