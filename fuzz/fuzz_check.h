// Checks shared by the fuzz targets: a failed check aborts, which libFuzzer
// reports as a crash with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace somarel::fuzz {

inline void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

// Every reader error ends in " at line L column C" with L >= 1.
inline bool positioned(const std::string& error) {
  std::size_t at = error.rfind(" at line ");
  if (at == std::string::npos || at == 0) return false;
  unsigned long line = 0, column = 0;
  char tail = 0;
  int n = std::sscanf(error.c_str() + at, " at line %lu column %lu%c", &line,
                      &column, &tail);
  return n == 2 && line >= 1;
}

}  // namespace somarel::fuzz
