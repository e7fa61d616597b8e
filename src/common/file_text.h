// Whole-file reads and writes with the system's error texts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"

namespace somarel {

// The whole file, or nothing when it is missing or cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Replaces the whole content of the regular file at `path` (created when
// missing, readable and writable by its owner only) with `text`. A link at the name is never followed and the open
// never waits (on a FIFO, a device or a leased file); anything there but a
// regular file is refused before it is emptied or written. The error is the
// system's text: its description, a blank and "(os error N)"; for a name that
// is no regular file, "Not a regular file".
Status write_whole_file(const std::filesystem::path& path, const std::string& text);

// "Permission denied (os error 13)" for errno 13.
std::string os_error_text(int error_number);

}  // namespace somarel
