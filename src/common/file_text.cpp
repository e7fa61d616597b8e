#include "common/file_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace somarel {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr size_t kTemporaryDigits = 12;

// Whether `entry` is a temporary name of `name`, as temporary_name makes them.
bool is_temporary_name(std::string_view entry, const std::string& name) {
  const std::string prefix = "." + name + std::string(kTemporaryMark);
  if (entry.size() != prefix.size() + kTemporaryDigits || !entry.starts_with(prefix)) return false;
  for (char c : entry.substr(prefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A fresh name beside `name` for its temporary file: ".NAME.tmp-" and twelve
// hex digits, random where the system has randomness ready. Creation with
// O_EXCL, not the name, is what keeps two saves apart.
std::string temporary_name(const std::string& name) {
  static std::atomic<unsigned long long> counter{0};
  unsigned char bytes[6];
  if (::getentropy(bytes, sizeof bytes) != 0) {
    unsigned long long mix = static_cast<unsigned long long>(::getpid()) << 24 | ++counter;
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mix);
      mix >>= 8;
    }
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "." + name + std::string(kTemporaryMark);
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// A new temporary file for `name` in `dir` (its name in `temp`), created
// exclusively and locked until the caller closes it, after its rename: the
// start-up clean-up removes only the temporary files it can lock at once. A
// clean-up that opened the new file before the lock was taken may hold it
// or have removed it already: that file is dropped and another name tried.
// -1 with errno set when none could be made.
int create_locked_temporary(int dir, const std::string& name, std::string& temp) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = temporary_name(name);
    // O_EXCL: a name that exists (a link planted there included) is never
    // opened; another random name is tried.
    int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // A file system without these locks has them for no clean-up either,
    // which then removes nothing there.
    const bool held_by_other = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat opened;
    const bool removed = ::fstat(fd, &opened) == 0 && opened.st_nlink == 0;
    if (!held_by_other && !removed) return fd;
    if (!removed && names_open_file(dir, temp.c_str(), fd)) ::unlinkat(dir, temp.c_str(), 0);
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// The replace of replace_file_atomically inside the open folder `dir`.
Status replace_in_folder(int dir, const std::string& name, const std::string& text) {
  // A former regular file's permission bits carry over to the new file.
  struct stat former;
  const bool keep_mode =
      ::fstatat(dir, name.c_str(), &former, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(former.st_mode);
  std::string temp;
  const int fd = create_locked_temporary(dir, name, temp);
  if (fd < 0) return fail(os_error_text(errno));
  if (keep_mode) (void)::fchmod(fd, former.st_mode & 0777);  // a folder without modes keeps its own
  int error = write_fully(fd, text);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Renamed while still open, so still locked: the clean-up never meets
  // this save's file unlocked at the temporary name.
  if (error == 0 && ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) error = errno;
  if (error != 0) ::unlinkat(dir, temp.c_str(), 0);
  // The text went to disk with the fsync above; a late close error tells
  // nothing more.
  ::close(fd);
  if (error != 0) return fail(os_error_text(error));
  // The new file is in place for every reader; syncing the folder only makes
  // the rename survive a power cut, and some file systems cannot sync one.
  (void)::fsync(dir);
  return ok_status();
}

// The file a save through `path` writes when the link at `path` is
// followed: the link's end when that is a regular file, else `path` itself
// (a dangling link, or one to anything else, is replaced).
std::filesystem::path file_to_replace(const std::filesystem::path& path, FinalLink link) {
  struct stat seen;
  if (link == FinalLink::refuse || ::lstat(path.c_str(), &seen) != 0 || !S_ISLNK(seen.st_mode)) {
    return path;
  }
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::filesystem::path end(resolved);
  std::free(resolved);
  if (::stat(end.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode)) return path;
  return end;
}

// Removes the temporary file `entry` of `dir` when it is still a regular
// file of this user that no save holds locked.
void remove_when_unheld(int dir, const char* entry) {
  const int fd = ::openat(dir, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && names_open_file(dir, entry, fd)) {
    ::unlinkat(dir, entry, 0);
  }
  ::close(fd);
}

// Removes the stale temporary files of `file` from its folder, as
// remove_stale_temporaries says.
void remove_stale_beside(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  DIR* listing = ::fdopendir(dir);  // owns `dir` from here on
  if (listing == nullptr) {
    ::close(dir);
    return;
  }
  // The names are gathered first: removing while the listing is read could
  // make it skip or repeat entries.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing)) {
    if (!is_temporary_name(entry->d_name, name)) continue;
    struct stat seen;
    if (::fstatat(dir, entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(seen.st_mode) && seen.st_uid == ::geteuid()) stale.emplace_back(entry->d_name);
  }
  for (const std::string& entry : stale) remove_when_unheld(dir, entry.c_str());
  ::closedir(listing);
}

}  // namespace

bool names_open_file(int dir, const char* entry, int fd) {
  struct stat named, opened;
  return ::fstatat(dir, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

Status replace_file_atomically(const std::filesystem::path& path, const std::string& text,
                               FinalLink link) {
  const std::filesystem::path target = file_to_replace(path, link);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail(os_error_text(errno));
  Status replaced = replace_in_folder(dir, target.filename().string(), text);
  ::close(dir);
  return replaced;
}

void remove_stale_temporaries(const std::filesystem::path& path, FinalLink link) {
  // Beside `path` whatever stands there now: a save made while no link was
  // there, or while it led nowhere, wrote in that folder.
  remove_stale_beside(path);
  // The end is found as the save finds it, so the temporaries looked for
  // are those of the file such a save writes.
  const std::filesystem::path end = file_to_replace(path, link);
  if (end != path) remove_stale_beside(end);
}

int write_fully(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(put);
  }
  return 0;
}

std::string os_error_text(int error_number) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path, FinalLink link) {
  // Look before opening: opening a FIFO waits for a writer, and opening a
  // device can act on it (a serial port raises its lines).
  struct stat seen;
  const int looked = link == FinalLink::follow ? ::stat(path.c_str(), &seen)
                                               : ::lstat(path.c_str(), &seen);
  if (looked != 0 || !S_ISREG(seen.st_mode)) return std::nullopt;
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (link == FinalLink::refuse) flags |= O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return std::nullopt;
  // The name may have been replaced between the look and the open.
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace somarel
