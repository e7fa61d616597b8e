// The application context: the fixed configuration the window shell is
// given at start-up (identity, the one window, its icon, the embedded
// assets, the security settings and the page permissions). Built once,
// read-only afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/permissions.h"

namespace somarel::shell {

struct Identity {
  std::string product_name;
  std::string version;  // semantic version text
  unsigned version_major = 0, version_minor = 0, version_patch = 0;
  std::string identifier;    // reverse-domain; fixes the page's storage folder
  std::string package_name;  // first part of the log targets
};

struct WindowConfig {
  std::string label;
  std::string address;  // the page on the application's scheme
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool centred = false;
  bool resizable = true;
};

// An RGBA image, rows top to bottom, four bytes per pixel.
struct Icon {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct SecuritySettings {
  bool bridge_enabled = true;
  bool content_security_policy = false;  // none is set
};

struct AppContext {
  Identity identity;
  std::vector<WindowConfig> windows;
  Icon default_icon;
  SecuritySettings security;
  Permissions permissions;
};

// The application's own URI scheme and host of the embedded page.
inline constexpr const char* kScheme = "somarel";
inline constexpr const char* kPageHost = "localhost";
// The page's address, the one the window opens (and tests navigate to).
inline constexpr const char* kPageAddress = "somarel://localhost/index.html";

// Builds the context; fails when an embedded asset is missing.
Result<AppContext> build_app_context();

// The window with this label, or null.
const WindowConfig* find_window(const AppContext& context, const std::string& label);

}  // namespace somarel::shell
