#include "common/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace somarel {

std::string os_error_text(int error_number) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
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

Status write_whole_file(const std::filesystem::path& path, const std::string& text) {
  // No O_TRUNC: what stands at the name is only emptied once it is known to
  // be a regular file. Created for the owner alone: these files sit in the
  // shared temporary folder and hold the closing's figures.
  int fd = ::open(path.c_str(),
                  O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return fail(os_error_text(errno));
  auto close_and_fail = [fd](int error_number) {
    ::close(fd);
    return fail(os_error_text(error_number));
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return close_and_fail(errno);
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail("Not a regular file");
  }
  if (::ftruncate(fd, 0) != 0) return close_and_fail(errno);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return close_and_fail(errno);
    }
    done += static_cast<size_t>(put);
  }
  if (::close(fd) != 0) return fail(os_error_text(errno));
  return ok_status();
}

}  // namespace somarel
