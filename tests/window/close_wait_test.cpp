// How long the window waits for its page once asked to close: ten seconds
// of ticks for the page's answer; while the page holds the close, as long as
// it answers the liveness checks, and ten seconds more once it stops.
#include <gtest/gtest.h>

#include <string>

#include "shell/close_wait.h"

using namespace somarel::shell;

namespace {

constexpr unsigned kLimitTicks = kCloseLimitMs / kCloseTickMs;

// Runs events on a fresh wait: 'a' asked, 'h' held, 'c' a check answered,
// 't' a tick. -> one letter per tick: '.' wait, 'c' check, 'X' give up.
std::string run(const std::string& events) {
  CloseWait wait;
  std::string ticks;
  for (char e : events) {
    if (e == 'a') close_asking(wait);
    if (e == 'h') close_held(wait);
    if (e == 'c') close_check_answered(wait);
    if (e != 't') continue;
    switch (close_tick(wait)) {
      case CloseTick::Wait: ticks += '.'; break;
      case CloseTick::Check: ticks += 'c'; break;
      case CloseTick::GiveUp: ticks += 'X'; break;
    }
  }
  return ticks;
}

std::string times(const std::string& s, unsigned n) {
  std::string out;
  for (unsigned i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(CloseWait, TheLimitOnlyWhileThePageDoesNotAnswer) {
  struct Case {
    std::string what, events, ticks;
  };
  const Case cases[] = {
      {"asked, no answer: the window goes at the limit",
       "a" + times("t", kLimitTicks), times(".", kLimitTicks - 1) + "X"},
      {"held, every check answered: no limit",
       "ah" + times("tc", 5 * kLimitTicks), times("c", 5 * kLimitTicks)},
      {"held, the page stops answering: the limit from its last check",
       "ahtct" + times("t", kLimitTicks), "cc" + times(".", kLimitTicks - 1) + "X"},
      {"held, a page slow to answer one check is waited for",
       "aht" + times("t", kLimitTicks - 2) + "ct", "c" + times(".", kLimitTicks - 2) + "c"},
      // A check that comes back once the page has been asked again tells
      // nothing of the new question.
      {"a late check's answer does not lengthen the asking",
       "ahta" + times("t", kLimitTicks / 2) + "c" + times("t", kLimitTicks / 2),
       "c" + times(".", kLimitTicks - 1) + "X"},
      {"let go and asked again: the count starts over",
       "a" + times("t", kLimitTicks - 1) + "hta" + times("t", kLimitTicks),
       times(".", kLimitTicks - 1) + "c" + times(".", kLimitTicks - 1) + "X"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.events), c.ticks) << c.what;
}
