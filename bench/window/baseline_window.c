/* The baseline of the window benchmark: the least a WebKitGTK program does
 * to show a page in a window of the same size, driven by WebKitWebDriver the
 * same way as the program (--automation; the driver navigates). */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <string.h>

static WebKitWebView* view;

static WebKitWebView* on_create_view(WebKitAutomationSession* s, gpointer d) {
  (void)s; (void)d;
  return view;
}

static void on_automation(WebKitWebContext* c, WebKitAutomationSession* s, gpointer d) {
  (void)c; (void)d;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "baseline");
  webkit_automation_session_set_application_info(s, info);
  webkit_application_info_unref(info);
  g_signal_connect(s, "create-web-view", G_CALLBACK(on_create_view), NULL);
}

static void on_close(WebKitWebView* v, gpointer window) {
  (void)v;
  gtk_widget_destroy(GTK_WIDGET(window));
}

int main(int argc, char** argv) {
  gboolean automation = FALSE;
  for (int i = 1; i < argc; ++i)
    if (strcmp(argv[i], "--automation") == 0) automation = TRUE;
  gtk_init(NULL, NULL);
  WebKitWebContext* ctx = webkit_web_context_new();
  webkit_web_context_set_automation_allowed(ctx, automation);
  g_signal_connect(ctx, "automation-started", G_CALLBACK(on_automation), NULL);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx,
                                      "is-controlled-by-automation", automation, NULL));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 780);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "close", G_CALLBACK(on_close), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
