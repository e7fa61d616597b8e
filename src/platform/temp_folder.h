// The system's temporary folder.
#pragma once

#include <filesystem>

namespace somarel::platform {

// The folder the environment names (TMPDIR, else TMP, TEMP or TEMPDIR: the
// first one set to a non-empty text), as given and whether or not it exists,
// so that a write into a folder that is not there fails instead of landing
// elsewhere; "/tmp" when none is set.
std::filesystem::path temp_folder();

}  // namespace somarel::platform
