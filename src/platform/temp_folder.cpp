#include "platform/temp_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_text.h"

namespace somarel::platform {
namespace {

// Why what stands at `name` in `folder` may not be replaced; empty when it
// is the program's own former file, which may.
std::string refusal_of(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? std::string() : os_error_text(errno);
  }
  if (S_ISLNK(info.st_mode)) return os_error_text(ELOOP);
  if (S_ISDIR(info.st_mode)) return os_error_text(EISDIR);
  if (!S_ISREG(info.st_mode)) return "Not a regular file";
  if (info.st_uid != ::geteuid()) return "Owned by another user";
  // A second name would carry the bytes to wherever it stands.
  if (info.st_nlink > 1) return "Has more than one link";
  return {};
}

}  // namespace

std::filesystem::path temp_folder() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = secure_getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

Result<OwnedFd> write_private_temp_file(std::string_view name_view, std::string_view bytes,
                                        std::chrono::steady_clock::time_point deadline) {
  const std::string name(name_view);
  OwnedFd folder(::open(temp_folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return fail(os_error_text(errno));

  constexpr int kCreate = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  OwnedFd file;
  int error = 0;
  for (bool removed = false;; removed = true) {
    file = OwnedFd(::openat(folder.get(), name.c_str(), kCreate, 0600));
    error = file.valid() ? 0 : errno;
    if (error != EEXIST) break;
    // Taken again right after our removal: another copy printing at the
    // same moment. Each try lets one copy through, so this ends soon.
    if (removed && std::chrono::steady_clock::now() >= deadline) break;
    std::string refusal = refusal_of(folder.get(), name);
    if (!refusal.empty()) return fail(refusal);
    // In a sticky folder nobody else can put anything at the name of our
    // own file between the look and the removal; anything that comes after
    // it makes the exclusive creation fail.
    if (::unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
      return fail(os_error_text(errno));
    }
  }
  if (error != 0) return fail(os_error_text(error));
  if (int failed = write_fully(file.get(), bytes); failed != 0) return fail(os_error_text(failed));
  if (::lseek(file.get(), 0, SEEK_SET) != 0) return fail(os_error_text(errno));
  return file;
}

bool is_temp_folder_entry(int folder, std::string_view name, std::string_view temp_name) {
  if (name != temp_name) return false;
  struct stat held {}, temp {};
  return ::fstat(folder, &held) == 0 && ::stat(temp_folder().c_str(), &temp) == 0 &&
         held.st_dev == temp.st_dev && held.st_ino == temp.st_ino;
}

}  // namespace somarel::platform
