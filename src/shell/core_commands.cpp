/*
 * Answers the built-in command groups against the one main window: run_core_command passes "app"
 * commands to app_command, which reads the identity and the WebKitGTK version, and "window"
 * commands to window_command, which queries or toggles the GTK window. Any other group, and any
 * command the two do not match, yields a "not supported" error naming plugin:GROUP|COMMAND.
 */
#include "shell/core_commands.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace somarel::shell {

namespace {

json::Value size_value(int w, int h) { return {{"width", w}, {"height", h}}; }
json::Value position_value(int x, int y) { return {{"x", x}, {"y", y}}; }

Result<json::Value> app_command(const AppContext& app, const std::string& command) {
  if (command == "name") return json::Value(app.identity.product_name);
  if (command == "version") return json::Value(app.identity.version);
  if (command == "identifier") return json::Value(app.identity.identifier);
  if (command == "shell_version") {
    char text[64];
    // The three version numbers and the text around them stay well inside 64 bytes; snprintf would
    // cut a longer text rather than overrun.
    std::snprintf(text, sizeof text, "WebKitGTK %u.%u.%u", webkit_get_major_version(),
                  webkit_get_minor_version(), webkit_get_micro_version());
    return json::Value(std::string(text));
  }
  if (command == "supports_multiple_windows") return json::Value(false);
  return fail("plugin:app|" + command + " is not supported by this program");
}

Result<json::Value> window_command(GtkWindow* window, const std::string& command,
                                   const json::Value& args) {
  // Only the label "main" exists: a string label naming anything else is refused, while a missing
  // or non-string label falls through to the main window.
  if (args.is_object() && args.contains("label") && args.at("label").is_string() &&
      args.at("label").get<std::string>() != "main")
    return fail("window not found: " + args.at("label").get<std::string>());
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // Before the widget is realized there is no GdkWindow: the state reads as zero, so minimized,
  // fullscreen and always-on-top answer false, and outer_size answers 0 by 0.
  const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  if (command == "title") return json::Value(gtk_window_get_title(window));
  if (command == "get_all_windows") return json::Value::array({"main"});
  if (command == "inner_size") {
    int w = 0, h = 0;
    gtk_window_get_size(window, &w, &h);
    return size_value(w, h);
  }
  if (command == "outer_size") {
    GdkRectangle r{0, 0, 0, 0};
    if (gdk) gdk_window_get_frame_extents(gdk, &r);
    return size_value(r.width, r.height);
  }
  if (command == "inner_position" || command == "outer_position") {
    int x = 0, y = 0;
    // inner_position reads the client area's origin from GDK; outer_position, and inner_position
    // before realization, use GTK's window position.
    if (command == "inner_position" && gdk) gdk_window_get_origin(gdk, &x, &y);
    else gtk_window_get_position(window, &x, &y);
    return position_value(x, y);
  }
  if (command == "is_resizable") return json::Value(bool(gtk_window_get_resizable(window)));
  if (command == "is_visible") return json::Value(bool(gtk_widget_get_visible(GTK_WIDGET(window))));
  if (command == "is_decorated") return json::Value(bool(gtk_window_get_decorated(window)));
  if (command == "is_focused") return json::Value(bool(gtk_window_is_active(window)));
  if (command == "is_maximized") return json::Value(bool(gtk_window_is_maximized(window)));
  if (command == "is_minimized") return json::Value((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  if (command == "is_fullscreen") return json::Value((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  if (command == "is_always_on_top") return json::Value((state & GDK_WINDOW_STATE_ABOVE) != 0);
  if (command == "is_closable") return json::Value(bool(gtk_window_get_deletable(window)));
  if (command == "is_maximizable" || command == "is_minimizable" || command == "is_enabled")
    return json::Value(true);
  if (command == "scale_factor") return json::Value(gtk_widget_get_scale_factor(GTK_WIDGET(window)));
  if (command == "internal_toggle_maximize") {
    // Answers null at once; the answer does not show whether the window manager has applied the
    // change.
    if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
    else gtk_window_maximize(window);
    return json::Value(nullptr);
  }
  return fail("plugin:window|" + command + " is not supported by this program");
}

}  // namespace

bool is_core_group(const std::string& group) {
  // Of these nine groups, only app and window get answers from run_core_command; the other seven
  // reach its not-supported error.
  static const char* const kGroups[] = {"app", "event", "image", "menu", "path",
                                        "resources", "tray", "webview", "window"};
  for (const char* g : kGroups)
    if (group == g) return true;
  return false;
}

Result<json::Value> run_core_command(const AppContext& app, GtkWindow* window,
                                     const std::string& group, const std::string& command,
                                     const json::Value& args) {
  if (group == "app") return app_command(app, command);
  if (group == "window") return window_command(window, command, args);
  return fail("plugin:" + group + "|" + command + " is not supported by this program");
}

}  // namespace somarel::shell
