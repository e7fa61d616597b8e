// The process-wide logger: every line to standard error as
//   [2026-07-05T22:01:42.123Z INFO  somarel::plugins::storage] message
// Level info and above; debug and trace are dropped before formatting.
// Further lines of a message are indented by four blanks. The level is
// coloured only when standard error is a colour terminal.
#pragma once

#include <string>
#include <string_view>

namespace somarel::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// Sets up the logger; called once, first thing at start-up. Reads no
// environment variable except the terminal conventions for colour.
void init();

// Whether a line of this level is written at all.
bool enabled(Level level);

// Writes one record (whole lines, safe from any thread).
void write(Level level, std::string_view target, std::string_view message);

// The line as written to a file or pipe, without the line feed's colour;
// exposed for tests. `millis_since_epoch` is the moment of the call.
std::string format_line(Level level, std::string_view target,
                        std::string_view message, long long millis_since_epoch,
                        bool colour);

inline void error(std::string_view target, std::string_view message) { write(Level::Error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::Warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::Info, target, message); }
inline void debug(std::string_view target, std::string_view message) { write(Level::Debug, target, message); }

}  // namespace somarel::log
