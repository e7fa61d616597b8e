// Whole-file reads and writes with the system's error texts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace somarel {

// Whether a read follows a symbolic link standing at the file's own name
// (links in the folders above it are always followed).
enum class FinalLink { follow, refuse };

// The whole file, or nothing when it is missing, cannot be read, is a link
// that `link` refuses, or is not a regular file. A FIFO, device or folder is
// never read and never waited on: only a regular file is opened at all.
std::optional<std::string> read_whole_file(const std::filesystem::path& path,
                                           FinalLink link = FinalLink::refuse);

// Writes all of `bytes` to the open descriptor `fd` (a write cut short by a
// signal goes on): 0, or the errno of the write that failed.
int write_fully(int fd, std::string_view bytes);

// "Permission denied (os error 13)" for errno 13.
std::string os_error_text(int error_number);

// Whether the name `entry` in the open folder `dir` still stands for the
// open file `fd` (the name itself, not what a link there leads to).
bool names_open_file(int dir, const char* entry, int fd);

// Replaces the file at `path` with `text` as one step: the text goes to a new
// temporary file in the same folder (created exclusively, never through a
// link, and locked until it is renamed), is flushed to disk and renamed over
// `path`, then the folder is synced. A link at `path` is replaced, unless
// `link` follows it and its end is a regular file: then that end is replaced
// the same way, in its own folder, and the link stays. The permission bits
// of a former regular file are kept. On failure the former file is
// untouched, no temporary file is left, and the error is the system's text.
Status replace_file_atomically(const std::filesystem::path& path, const std::string& text,
                               FinalLink link = FinalLink::refuse);

// Removes the temporary files that replace_file_atomically(path, ..., link)
// left when a save was cut short: those for `path`'s name in its folder and,
// when `link` follows a link at `path` to a regular file, those for the
// end's name beside the end, where such a save writes (".NAME.tmp-" and
// twelve hex digits). Only regular files of this user that no running save
// holds locked, never a link, a folder or another user's file. Best effort:
// what cannot be opened, locked or removed stays.
void remove_stale_temporaries(const std::filesystem::path& path, FinalLink link = FinalLink::refuse);

}  // namespace somarel
