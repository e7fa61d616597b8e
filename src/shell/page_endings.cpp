/*
 * Counts web-process endings to decide whether to load the page again.
 */
#include "shell/page_endings.h"

namespace somarel::shell {

bool load_again_after_ending(PageEndings& endings, std::chrono::steady_clock::time_point now) {
  if (endings.in_a_row >= kEndingsInARow) return false;
  const bool at_once = endings.loaded_again_at && now - *endings.loaded_again_at < kQuickEnding;
  // Endings 10 s apart count 1, 2, 3: the first two load again, the third stops, and the first
  // check keeps it stopped.
  endings.in_a_row = at_once ? endings.in_a_row + 1 : 1;
  if (endings.in_a_row >= kEndingsInARow) return false;
  endings.loaded_again_at = now;
  return true;
}

}  // namespace somarel::shell
