// The system's temporary folder, and the program's own files in it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/owned_fd.h"

namespace somarel::platform {

// The folder the environment names (TMPDIR, else TMP, TEMP or TEMPDIR: the
// first one set to a non-empty text), as given and whether or not it exists,
// so that a write into a folder that is not there fails instead of landing
// elsewhere; "/tmp" when none is set.
std::filesystem::path temp_folder();

// Makes the file `name` in the temporary folder afresh (created exclusively,
// readable and writable by its owner only), writes `bytes` into it and gives
// it open for reading and writing at its start. The folder may be shared
// with other users, so what stands at the name is looked at first: the
// program's own former file (a regular file of this user with no second
// link) is removed; anything else (another user's file, a file with a second
// link, a link, a FIFO, a device, a folder) is refused and receives nothing.
// Another copy of the program may make its own file at the name between the
// removal and the creation: that one is removed in turn (its copy keeps it
// open) and the creation tried again, until `deadline`. The error is the
// system's text (its description, a blank and "(os error N)"), or for a name
// held by something else "Owned by another user", "Has more than one link"
// or "Not a regular file".
Result<OwnedFd> write_private_temp_file(std::string_view name, std::string_view bytes,
                                        std::chrono::steady_clock::time_point deadline);

// Whether the entry `name` of the open folder `folder` is the temporary
// folder's `temp_name`: the same folder, whatever path led to it, and the
// same name. False when the temporary folder cannot be looked at.
bool is_temp_folder_entry(int folder, std::string_view name, std::string_view temp_name);

}  // namespace somarel::platform
