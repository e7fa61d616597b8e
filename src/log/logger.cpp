/*
 * Formats log records and writes them to standard error. init() decides once whether to colour and
 * stores the answer in g_colour, which write() reads on every call. write() drops levels below
 * info before doing any work. It then stamps the record with the current UTC time in milliseconds,
 * builds the whole line through format_line, and writes that line under g_write_lock.
 */
#include "log/logger.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace somarel::log {
namespace {

// Held only around the write and flush of one finished line, so lines written from different
// threads never interleave.
std::mutex g_write_lock;
// Stays false until init() runs, so records written before init() have no colour.
bool g_colour = false;

// Colour follows the usual conventions: a terminal, NO_COLOR unset and a
// TERM that is not "dumb".
bool stderr_wants_colour() {
  if (!isatty(STDERR_FILENO)) return false;
  const char* no_colour = std::getenv("NO_COLOR");
  // A NO_COLOR that is set but empty counts as unset.
  if (no_colour != nullptr && no_colour[0] != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term == nullptr || std::strcmp(term, "dumb") == 0) return false;
  return true;
}

const char* level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  // Reached only by a value outside the five enumerators.
  return "INFO";
}

const char* level_colour(Level level) {
  switch (level) {
    // ANSI foreground sequences, undone after the name by "\x1b[0m".
    case Level::Error: return "\x1b[31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    case Level::Trace: return "\x1b[35m";
  }
  return "";
}

}  // namespace

void init() { g_colour = stderr_wants_colour(); }

// Enumerators run from Error up to Trace, so this keeps Error, Warn and Info.
bool enabled(Level level) { return level <= Level::Info; }

std::string format_line(Level level, std::string_view target,
                        std::string_view message, long long millis,
                        bool colour) {
  std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  int ms = static_cast<int>(millis % 1000);
  // Division truncates toward zero, so a negative moment needs a borrow: for -1 ms, seconds 0 and
  // ms -1 become seconds -1 and ms 999, giving 1969-12-31T23:59:59.999Z.
  if (ms < 0) {
    ms += 1000;
    seconds -= 1;
  }
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                utc.tm_min, utc.tm_sec, ms);

  std::string line = "[";
  line += stamp;
  line += ' ';
  // The name is padded to five columns; colour covers the name alone.
  const std::string name = level_name(level);
  if (colour) line += level_colour(level);
  line += name;
  if (colour) line += "\x1b[0m";
  // The padding comes after the reset, so escape bytes never count toward the width: "INFO" gets
  // one blank and "ERROR" none.
  line.append(5 - name.size(), ' ');
  // With no target the bracket follows the padding directly.
  if (!target.empty()) {
    line += ' ';
    line += target;
  }
  line += "] ";
  for (char c : message) {
    line += c;
    // A trailing line feed in the message leaves a line of four blanks before the final one.
    if (c == '\n') line += "    ";
  }
  line += '\n';
  return line;
}

void write(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level)) return;
  auto now = std::chrono::system_clock::now();
  long long millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                         now.time_since_epoch())
                         .count();
  std::string line = format_line(level, target, message, millis, g_colour);
  std::lock_guard<std::mutex> guard(g_write_lock);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace somarel::log
