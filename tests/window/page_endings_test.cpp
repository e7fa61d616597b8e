// When the shell loads its page again after the web process ended: each end
// is followed by a load, except the third in a row of ends that each came
// less than a minute after the load before them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/page_endings.h"

using namespace somarel::shell;
using std::chrono::milliseconds;

TEST(PageEndings, LoadedAgainUnlessItKeepsEndingAtOnce) {
  struct Case {
    std::string what;
    std::vector<long long> ends_ms;  // when each end comes, from the start of the run
    std::vector<bool> loaded_again;
  };
  const Case cases[] = {
      {"three at once", {0, 1000, 2000}, {true, true, false}},
      {"each just under a minute after the load before it", {0, 59999, 119998}, {true, true, false}},
      {"each a minute after the load before it", {0, 60000, 120000, 180000}, {true, true, true, true}},
      {"a page that lived a minute starts the count again",
       {0, 1000, 61000, 62000, 63000}, {true, true, true, true, false}},
      {"hours apart", {0, 3600000, 7200000}, {true, true, true}},
      {"once given up, never again", {0, 1, 2, 3, 999999999}, {true, true, false, false, false}},
      // The first end of a run always loads the page again, however soon.
      {"the first end", {0}, {true}},
  };
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  for (const Case& c : cases) {
    PageEndings endings;
    std::vector<bool> got;
    for (long long ms : c.ends_ms) got.push_back(load_again_after_ending(endings, start + milliseconds(ms)));
    EXPECT_EQ(got, c.loaded_again) << c.what;
  }
}
