/*
 * Assembles the start-up context: the identity, the single main window, a generated icon and the
 * default permissions. It then confirms the embedded assets exist. find_window looks up a window
 * by its label.
 */
#include "shell/app_context.h"

#include "shell/assets.h"

namespace somarel::shell {

namespace {

Icon default_window_icon() {
  Icon icon;
  icon.width = 16;
  icon.height = 16;
  icon.rgba.reserve(16 * 16 * 4);
  // Every pixel gets the same opaque RGBA colour, giving 16 × 16 × 4 = 1024 bytes.
  for (int i = 0; i < 16 * 16; ++i) icon.rgba.insert(icon.rgba.end(), {200, 20, 20, 255});
  return icon;
}

}  // namespace

Result<AppContext> build_app_context() {
  AppContext c;
  c.identity = {"Somarel", SOMAREL_VERSION, SOMAREL_VERSION_MAJOR, SOMAREL_VERSION_MINOR,
                SOMAREL_VERSION_PATCH, "br.com.vellamor.somarel", "somarel"};

  WindowConfig main;
  main.label = "main";
  main.address = kPageAddress;
  main.title = "Somarel \u2014 O Vellamor";
  main.width = 1100;
  main.height = 780;
  main.min_width = 900;
  main.min_height = 650;
  main.centred = true;
  main.resizable = true;
  c.windows.push_back(main);

  c.default_icon = default_window_icon();
  c.permissions = default_permissions();

  // The page cannot work without its assets: check they are all there.
  auto assets = check_assets();
  if (!assets.ok()) return fail(assets.error());
  return c;
}

const WindowConfig* find_window(const AppContext& context, const std::string& label) {
  for (const WindowConfig& w : context.windows)
    if (w.label == label) return &w;
  return nullptr;
}

}  // namespace somarel::shell
