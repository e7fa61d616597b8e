#include <gtest/gtest.h>

#include "log/logger.h"

namespace somarel::log {
namespace {

// 2026-07-05T22:01:42.123Z
constexpr long long kMoment = 1783288902123LL;

TEST(FoundationLogger, LineFormat) {
  struct Case {
    Level level;
    const char* target;
    const char* message;
    const char* expected;
  } cases[] = {
      {Level::Info, "somarel", "Data dir: /x", "[2026-07-05T22:01:42.123Z INFO  somarel] Data dir: /x\n"},
      {Level::Error, "somarel::plugins::storage", "e", "[2026-07-05T22:01:42.123Z ERROR somarel::plugins::storage] e\n"},
      {Level::Warn, "t", "w", "[2026-07-05T22:01:42.123Z WARN  t] w\n"},
      {Level::Info, "", "no target", "[2026-07-05T22:01:42.123Z INFO ] no target\n"},
      {Level::Info, "somarel", "one\ntwo\nthree", "[2026-07-05T22:01:42.123Z INFO  somarel] one\n    two\n    three\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_line(c.level, c.target, c.message, kMoment, false), c.expected);
  }
}

TEST(FoundationLogger, ColourOnlyOnTheLevelName) {
  std::string line = format_line(Level::Info, "somarel", "x", kMoment, true);
  EXPECT_NE(line.find("\x1b["), std::string::npos);
  EXPECT_NE(line.find("INFO\x1b[0m  somarel] x\n"), std::string::npos);
}

TEST(FoundationLogger, DebugAndTraceAreDropped) {
  EXPECT_TRUE(enabled(Level::Error));
  EXPECT_TRUE(enabled(Level::Warn));
  EXPECT_TRUE(enabled(Level::Info));
  EXPECT_FALSE(enabled(Level::Debug));
  EXPECT_FALSE(enabled(Level::Trace));
}

}  // namespace
}  // namespace somarel::log
