/*
 * Each call of close_tick, one per kCloseTickMs, acts on the phase that close_asking or close_held
 * set; while Held, a tick sends a check when none is out and counts one when the last is still
 * unanswered.
 */
#include "shell/close_wait.h"

namespace somarel::shell {

namespace {

CloseTick count_unanswered(CloseWait& wait) {
  ++wait.unanswered_ticks;
  // With 500 ms ticks and a 10000 ms limit, the 20th unanswered tick gives up.
  return wait.unanswered_ticks * kCloseTickMs >= kCloseLimitMs ? CloseTick::GiveUp : CloseTick::Wait;
}

}  // namespace

void close_asking(CloseWait& wait) {
  wait.phase = ClosePhase::Asking;
  wait.unanswered_ticks = 0;
}

void close_held(CloseWait& wait) {
  wait.phase = ClosePhase::Held;
  wait.unanswered_ticks = 0;
}

void close_check_answered(CloseWait& wait) {
  wait.check_out = false;
  if (wait.phase == ClosePhase::Held) wait.unanswered_ticks = 0;
}

CloseTick close_tick(CloseWait& wait) {
  switch (wait.phase) {
    case ClosePhase::Open: return CloseTick::Wait;
    case ClosePhase::Asking: return count_unanswered(wait);
    case ClosePhase::Held:
      if (wait.check_out) return count_unanswered(wait);
      wait.check_out = true;
      return CloseTick::Check;
  }
  return CloseTick::Wait;
}

}  // namespace somarel::shell
