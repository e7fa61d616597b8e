// How long the window waits for its page once the user asks it to close.
// The page is told first and then asked to close; the window goes when the
// page has closed, or after kCloseLimitMs without its answer. While work the
// close must not cut short is under way (a send, a correction, a local save,
// a message that one of them failed still open), the page holds the close:
// then there is no limit but the page's liveness, which the shell checks
// with a small script each tick; kCloseLimitMs of ticks without an answer and
// the window goes.
#pragma once

namespace somarel::shell {

inline constexpr unsigned kCloseTickMs = 500;
inline constexpr unsigned kCloseLimitMs = 10000;

enum class ClosePhase {
  Open,    // no close asked for
  Asking,  // the page has been told and asked to close
  Held,    // the page holds the close for its work
};

struct CloseWait {
  ClosePhase phase = ClosePhase::Open;
  unsigned unanswered_ticks = 0;  // ticks since the page was asked, or last answered a check
  bool check_out = false;         // a liveness check is waiting for its answer
};

// What the shell does at a tick of a close.
enum class CloseTick {
  Wait,    // go on waiting
  Check,   // send the page a liveness check, then wait
  GiveUp,  // the page has not answered for kCloseLimitMs: the window goes
};

// The page is told of the close (again) and asked to close: Asking, with
// the count of ticks from zero.
void close_asking(CloseWait& wait);

// The page holds the close: Held, with the count of ticks from zero.
void close_held(CloseWait& wait);

// The page answered a liveness check; while Held that restarts the count.
void close_check_answered(CloseWait& wait);

// One tick of the close's timer. Answers what to do; a Check marks the
// check as sent.
CloseTick close_tick(CloseWait& wait);

}  // namespace somarel::shell
