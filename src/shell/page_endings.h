// What the shell does when the page's web process ends (a crash, the memory
// limit, an end asked for): it loads the page again, whose start restores
// the draft from the page's storage, unless the page keeps ending at once;
// then the window shows a notice in place of the page, since a web process
// that keeps ending could show nothing.
#pragma once

#include <chrono>
#include <optional>

namespace somarel::shell {

// An ending sooner than this after the page was loaded again counts as
// "at once".
inline constexpr std::chrono::seconds kQuickEnding{60};

// The ending at which the shell stops loading the page: the first ending
// of a run, then each one at once after the load before it. With 3 the page
// is loaded again at most twice in a row.
inline constexpr int kEndingsInARow = 3;

// The endings seen in this run.
struct PageEndings {
  int in_a_row = 0;  // endings, each one at once after the load before it
  std::optional<std::chrono::steady_clock::time_point> loaded_again_at;
};

// Counts an ending at `now`. Answers true when the page is to be loaded
// again (the load is taken as made at `now`), false when the endings in a
// row have reached kEndingsInARow; once false, always false.
bool load_again_after_ending(PageEndings& endings, std::chrono::steady_clock::time_point now);

// The notice shown in place of the page when it is not loaded again.
inline constexpr const char* kPageStoppedTitle = "A página do Somarel parou de funcionar";
inline constexpr const char* kPageStoppedText =
    "A página desta janela parou várias vezes seguidas e não será aberta de novo.\n"
    "Feche o programa e abra-o outra vez. O que já foi salvo automaticamente volta ao abrir.";

}  // namespace somarel::shell
