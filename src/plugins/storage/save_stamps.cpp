#include "plugins/storage/save_stamps.h"

#include <sys/random.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace somarel::storage {
namespace {

// 16 bytes from the kernel's generator; std::random_device when the call
// is unavailable. No generator state is kept, so forked processes never
// repeat each other's uuids.
void random_bytes(unsigned char (&out)[16]) {
  size_t got = 0;
  while (got < sizeof out) {
    ssize_t n = getrandom(out + got, sizeof out - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got == sizeof out) return;
  std::random_device device;
  for (size_t i = 0; i < sizeof out; i += 4) {
    unsigned int word = device();
    for (size_t k = 0; k < 4; ++k) out[i + k] = static_cast<unsigned char>(word >> (8 * k));
  }
}

// Whether `text` has the length of `shape` and a digit wherever `shape` has
// a "0", the same character everywhere else.
bool has_shape(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == '0' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

// The moment of an update time in the form utc_update_time writes; nothing
// for any other text.
std::optional<int64_t> parse_update_time(std::string_view text) {
  // "YYYY-MM-DDTHH:MM:SS.mmmZ": digits everywhere but at these places.
  if (!has_shape(text, "0000-00-00T00:00:00.000Z")) return std::nullopt;
  auto number = [&](size_t at, size_t digits) {
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  std::tm parts{};
  parts.tm_year = number(0, 4) - 1900;
  parts.tm_mon = number(5, 2) - 1;
  parts.tm_mday = number(8, 2);
  parts.tm_hour = number(11, 2);
  parts.tm_min = number(14, 2);
  parts.tm_sec = number(17, 2);
  const int64_t moment = static_cast<int64_t>(timegm(&parts)) * 1000 + number(20, 3);
  // timegm carries an out-of-range field over (a 31 June, a 61st second):
  // only a text that the writer gives back is a time of the form.
  if (utc_update_time(moment) != text) return std::nullopt;
  return moment;
}

// 9999-12-31T23:59:59.999Z, the last moment with a four-digit year.
constexpr int64_t kLastMoment = 253402300799999;

// The first moment after the time a stored text names whose update time
// also sorts after that text, as the save's guard compares them; nothing
// when the text names no time or the form holds no such moment.
std::optional<int64_t> first_moment_after(std::string_view stored) {
  std::optional<int64_t> named = parse_stored_time(stored);
  if (!named || *named >= kLastMoment) return std::nullopt;
  int64_t next = *named + 1;
  // A whole-second time with its "Z" right after the seconds sorts after
  // every time of the form within that second ("." before "Z"): the save
  // takes the next whole second.
  if (utc_update_time(next) < stored) {
    const int64_t into_second = ((*named % 1000) + 1000) % 1000;
    next = *named - into_second + 1000;
  }
  if (next > kLastMoment || utc_update_time(next) < stored) return std::nullopt;
  return next;
}

}  // namespace

std::string new_uuid_v4() {
  unsigned char b[16];
  random_bytes(b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[b[i] >> 4];
    text += digits[b[i] & 0x0F];
  }
  return text;
}

std::string utc_update_time(int64_t millis_since_epoch) {
  int64_t seconds = millis_since_epoch / 1000;
  int64_t millis = millis_since_epoch % 1000;
  if (millis < 0) {  // before 1970: keep the fraction positive
    millis += 1000;
    seconds -= 1;
  }
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(millis));
  return buf;
}

int64_t millis_now() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

std::optional<int64_t> parse_stored_time(std::string_view text) {
  if (auto own = parse_update_time(text)) return own;
  // SQLite's datetime(), and the same with "T", with or without "Z": whole
  // seconds of UTC, read through the store's own form.
  if (!has_shape(text, "0000-00-00 00:00:00") && !has_shape(text, "0000-00-00T00:00:00") &&
      !has_shape(text, "0000-00-00T00:00:00Z")) {
    return std::nullopt;
  }
  std::string own(text.substr(0, 19));
  own[10] = 'T';
  own += ".000Z";
  return parse_update_time(own);
}

std::string update_time_after(std::optional<std::string_view> stored, int64_t now) {
  std::optional<int64_t> next = stored ? first_moment_after(*stored) : std::nullopt;
  if (next && *next > now) return utc_update_time(*next);
  return utc_update_time(now);
}

}  // namespace somarel::storage
