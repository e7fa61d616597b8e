/*
 * Keeps the port text and the test-mode switch as file-scope values, each with its own mutex, so a
 * reader gets a copy and a writer replaces the whole value under that value's lock. Nothing here
 * touches both values under one lock.
 */
#include "plugins/printer/printer_state.h"

#include <mutex>

namespace somarel::printer {
namespace {

std::mutex g_path_lock;
std::optional<std::string> g_printer_path;

std::mutex g_test_mode_lock;
bool g_printer_test_mode = false;

}  // namespace

std::optional<std::string> printer_path() {
  std::lock_guard<std::mutex> guard(g_path_lock);
  return g_printer_path;
}

void set_printer_path(std::string path) {
  std::lock_guard<std::mutex> guard(g_path_lock);
  g_printer_path = std::move(path);
}

bool printer_test_mode() {
  std::lock_guard<std::mutex> guard(g_test_mode_lock);
  return g_printer_test_mode;
}

void set_printer_test_mode_on() {
  std::lock_guard<std::mutex> guard(g_test_mode_lock);
  g_printer_test_mode = true;
}

// Takes the two locks one after the other, never together, so no order between them can deadlock.
void reset_printer_state() {
  {
    std::lock_guard<std::mutex> guard(g_path_lock);
    g_printer_path.reset();
  }
  std::lock_guard<std::mutex> guard(g_test_mode_lock);
  g_printer_test_mode = false;
}

}  // namespace somarel::printer
