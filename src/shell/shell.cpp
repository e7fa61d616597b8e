#include "shell/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "log/logger.h"
#include "shell/assets.h"
#include "shell/bridge_script.h"
#include "shell/close_wait.h"
#include "shell/core_commands.h"
#include "shell/navigation.h"
#include "shell/page_endings.h"
#include "shell/reply_text.h"

namespace somarel::shell {

namespace {

constexpr const char* kLogTarget = "somarel::shell";

// Everything the signal handlers need, alive for the whole loop.
struct Running {
  const AppContext* app = nullptr;
  ShellConfig config;
  const WindowConfig* window_config = nullptr;
  FsScope fs_scope;
  AutomationRecord record;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content = nullptr;
  // A main-frame load has committed and its document has not yet started.
  bool main_document_due = false;
  // A document of the page has started since its web process last ended:
  // there is a page to ask when the window is to close.
  bool page_live = false;
  CloseWait close;        // the close the user asked for, if any
  guint close_timer = 0;  // its ticks (kCloseTickMs)
  // The program's commands that have ended since the main loop was last
  // idle (an idle of low priority, call_end_idle, empties the list): the
  // input that came in while one of them held the loop (the user's close
  // among it) is handled before that idle, so a close handled now was
  // asked during one of them.
  std::vector<std::string> calls_just_ended;
  guint call_end_idle = 0;
  PageEndings page_endings;
};

// The window's close (below), which a page's end or a new document meets.
void end_window(Running& run, const char* step);
void ask_page_to_close(Running& run, const std::vector<std::string>& during_calls);
void note_close_let_go(Running& run);

// ---- Answers to the page ----------------------------------------------------

// One pending answer; delivers at most once.
struct PendingReply {
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* js = nullptr;
  ~PendingReply() {
    if (reply) webkit_script_message_reply_unref(reply);
    if (js) g_object_unref(js);
  }
};

Reply make_reply(WebKitScriptMessageReply* reply, JSCContext* js) {
  auto pending = std::make_shared<PendingReply>();
  pending->reply = webkit_script_message_reply_ref(reply);
  pending->js = JSC_CONTEXT(g_object_ref(js));
  return [pending](const call::Answer& answer) {
    if (pending->reply == nullptr) return;
    if (answer.ok) {
      JSCValue* value = jsc_value_new_string(pending->js, answer.text.c_str());
      webkit_script_message_reply_return_value(pending->reply, value);
      g_object_unref(value);
    } else {
      const std::string text = error_text_for_page(answer.text);
      webkit_script_message_reply_return_error_message(pending->reply, text.c_str());
    }
    webkit_script_message_reply_unref(pending->reply);
    pending->reply = nullptr;
  };
}

// ---- Keeping the main frame on the page ------------------------------------

gboolean reload_page(gpointer data) {
  Running& run = *static_cast<Running*>(data);
  webkit_web_view_load_uri(run.view, run.window_config->address.c_str());
  return G_SOURCE_REMOVE;
}

// load-changed (the main frame's loads): anything but the page committed in
// the main frame (a blank document, which the navigation policy lets through
// for frames) is left at once for the page.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  Running& run = *static_cast<Running*>(data);
  if (event == WEBKIT_LOAD_FINISHED) {
    // A document restored from the page cache announces nothing.
    run.main_document_due = false;
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  run.main_document_due = true;
  const char* uri = webkit_web_view_get_uri(view);
  if (classify_navigation(uri ? uri : "", true) != Destination::EmbeddedPage)
    g_idle_add(reload_page, &run);
}

// The relay's notice that a main-frame document has started. A document
// that follows no commit replaced the page in place (a javascript: address
// answering text, document.open): the page is loaded again.
void note_main_document(Running& run) {
  run.page_live = true;
  // A new document holds none of the old one's work: a close that the old
  // one held is asked of it.
  if (run.close.phase == ClosePhase::Held) ask_page_to_close(run, {});
  if (run.main_document_due) {
    run.main_document_due = false;
    return;
  }
  g_idle_add(reload_page, &run);
}

// ---- The page's web process ending ------------------------------------------

const char* ending_reason_name(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "terminated by API";
  }
  return "unknown";
}

// Puts the notice of a page that is not loaded again in the view's place:
// plain GTK widgets, which need no web process.
void show_page_stopped(Running& run) {
  GtkWidget* title = gtk_label_new(kPageStoppedTitle);
  PangoAttrList* bold = pango_attr_list_new();
  pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_attr_list_insert(bold, pango_attr_scale_new(1.5));
  gtk_label_set_attributes(GTK_LABEL(title), bold);
  pango_attr_list_unref(bold);
  GtkWidget* text = gtk_label_new(kPageStoppedText);
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 80);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);
  // The window keeps no reference of its own to the view; Running does.
  gtk_container_remove(GTK_CONTAINER(run.window), GTK_WIDGET(run.view));
  run.page_live = false;
  gtk_container_add(GTK_CONTAINER(run.window), box);
  gtk_widget_show_all(box);
  record_event(run.record, {{"kind", "page-stopped"},
                            {"title", kPageStoppedTitle},
                            {"text", kPageStoppedText},
                            {"shown", true}});
}

// web-process-terminated: the page is loaded again (its start restores the
// draft from storage), unless it keeps ending at once (see PageEndings).
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  Running& run = *static_cast<Running*>(data);
  if (run.window == nullptr) return;  // the program is ending
  run.page_live = false;
  const std::string ended = std::string("Processo web da página terminou (") +
                            ending_reason_name(reason) + ")";
  // The user asked to close: no page is loaded again to wait for. What the
  // page had stored is kept; its work under way ended with it.
  if (run.close.phase != ClosePhase::Open) {
    log::warn(kLogTarget, ended + " enquanto a janela fechava");
    end_window(run, "page-ended");
    return;
  }
  // Under automation nothing is shown before the driver's first navigation.
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || *uri == '\0') {
    log::warn(kLogTarget, ended + " antes de abrir a página");
    return;
  }
  if (!load_again_after_ending(run.page_endings, std::chrono::steady_clock::now())) {
    log::error(kLogTarget, ended + " " + std::to_string(kEndingsInARow) +
                               " vezes seguidas; a página não é carregada de novo");
    show_page_stopped(run);
    return;
  }
  log::warn(kLogTarget, ended + "; a página é carregada de novo");
  g_idle_add(reload_page, &run);
}

// ---- Dispatch -------------------------------------------------------------

gboolean on_call_end_idle(gpointer data) {
  Running& run = *static_cast<Running*>(data);
  run.calls_just_ended.clear();
  run.call_end_idle = 0;
  return G_SOURCE_REMOVE;
}

// The command `name` of the program has ended. Input that came while it ran
// waits at the default priority (and the page's next messages at a lower
// one), all of it handled before the idle that forgets the command.
void note_call_ended(Running& run, const std::string& name) {
  run.calls_just_ended.push_back(name);
  if (run.call_end_idle == 0) run.call_end_idle = g_idle_add_full(G_PRIORITY_LOW, on_call_end_idle, &run, nullptr);
}

// The content a call comes from, judged by the calling document as the
// relay saw it (its own origin and its top frame's), not by the view's
// address, which follows history.pushState and replaceState.
ContentKind content_of(const std::optional<std::string>& origin,
                       const std::optional<std::string>& top_origin) {
  if (origin && top_origin && is_page_origin(*origin) && is_page_origin(*top_origin))
    return ContentKind::Local;
  return ContentKind::Remote;
}

void dispatch_plugin_call(Running& run, const std::string& key, const json::Value& args,
                          ContentKind content, const Reply& reply) {
  auto allowed = check_plugin_call(run.app->permissions, key,
                                   Caller{run.window_config->label, content});
  if (!allowed.ok()) {
    reply(error_answer(allowed.error()));
    return;
  }
  // key = "plugin:GROUP|COMMAND" (the table holds only keys of that form).
  const size_t bar = key.find('|');
  const std::string group = key.substr(7, bar - 7);
  const std::string command = key.substr(bar + 1);
  if (is_core_group(group)) {
    auto result = run_core_command(*run.app, run.window, group, command, args);
    reply(result.ok() ? value_answer(*result) : error_answer(result.error()));
    return;
  }
  for (const Plugin& plugin : run.config.plugins) {
    if (plugin.id != group) continue;
    CallContext ctx{run.window, run.app, &run.fs_scope, &run.record};
    plugin.run(ctx, command, args, reply);
    return;
  }
  reply(error_answer(key + " is not supported by this program"));
}

// A call's text from the relay: {"command": NAME, "args": {...}} or
// {"command": NAME, "bytes": [...]}, from a document of `content`; answered
// through `answer`.
void dispatch_call(Running& run, const std::string& text, ContentKind content, const Reply& answer) {
  // The strict reader also bounds the nesting of what a frame sends.
  auto parsed = json::parse(text);
  if (!parsed.ok()) {
    answer(error_answer("the bridge received a call it cannot read: " + parsed.error()));
    return;
  }
  const json::Value& call = *parsed;
  if (!call.is_object() || !call.contains("command") || !call.at("command").is_string()) {
    answer(error_answer("the bridge received a call without a command name"));
    return;
  }
  const std::string name = call.at("command").get<std::string>();
  call::Payload payload;
  if (call.contains("bytes")) {
    payload.is_bytes = true;
    payload.json = call.at("bytes");
  } else {
    payload.json = call.contains("args") ? call.at("args") : json::Value::object();
  }
  if (name.rfind("plugin:", 0) == 0) {
    dispatch_plugin_call(run, name, payload.is_bytes ? json::Value::object() : payload.json, content,
                         answer);
    return;
  }
  // The program's own commands need no grant; each runs here, on the main
  // thread, to completion before the next message is read.
  answer(run.config.handler(run.config.states, name, payload));
  note_call_ended(run, name);
}

// The text of member `key` of a message object, or nullopt.
std::optional<std::string> text_member(JSCValue* message, const char* key) {
  if (!jsc_value_is_object(message) || !jsc_value_object_has_property(message, key)) return std::nullopt;
  JSCValue* member = jsc_value_object_get_property(message, key);
  std::optional<std::string> text;
  if (jsc_value_is_string(member)) {
    char* chars = jsc_value_to_string(member);
    text = chars;
    g_free(chars);
  }
  g_object_unref(member);
  return text;
}

// script-message-with-reply-received::somarelBridge, in the bridge's world:
// only the relay can post here, with {call: TEXT, origin: O, top: T} for a
// frame of the page or {document: "main"} when a main-frame document starts;
// the closing script, with {closing: "free"} when the page lets go of the
// close it held.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  Running& run = *static_cast<Running*>(data);
  Reply answer = make_reply(reply, jsc_value_get_context(message));
  if (auto text = text_member(message, "call")) {
    dispatch_call(run, *text, content_of(text_member(message, "origin"), text_member(message, "top")),
                  answer);
  } else if (text_member(message, "document")) {
    note_main_document(run);
    answer(value_answer(nullptr));
  } else if (text_member(message, "closing")) {
    note_close_let_go(run);
    answer(value_answer(nullptr));
  } else {
    answer(error_answer("the bridge received a call it cannot read"));
  }
  return TRUE;
}

// ---- Assets ---------------------------------------------------------------

// The headers the page sees: the response's own replace WebKit's, so the
// content type must be among them.
void set_headers(WebKitURISchemeResponse* response, const char* content_type, gsize size) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type);
  soup_message_headers_set_content_length(headers, static_cast<goffset>(size));
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  const std::string path = scheme_request_path(webkit_uri_scheme_request_get_uri(request));
  auto asset = path.empty() ? Result<Asset>(fail("not the page host")) : find_asset(path);
  GInputStream* stream = nullptr;
  WebKitURISchemeResponse* response = nullptr;
  if (asset.ok()) {
    const gsize size = g_bytes_get_size(asset->bytes);
    stream = g_memory_input_stream_new_from_bytes(asset->bytes);
    g_bytes_unref(asset->bytes);
    response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    set_headers(response, asset->content_type.c_str(), size);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
  } else {
    static const char kBody[] = "Not found";
    stream = g_memory_input_stream_new_from_data(kBody, sizeof kBody - 1, nullptr);
    response = webkit_uri_scheme_response_new(stream, sizeof kBody - 1);
    webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
    set_headers(response, "text/plain; charset=utf-8", sizeof kBody - 1);
    webkit_uri_scheme_response_set_status(response, 404, "Not Found");
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// ---- Navigation -----------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  Running& run = *static_cast<Running*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // default handling
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri_text = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = uri_text ? uri_text : "";
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  // WebKitGTK does not tell a frame's navigation from the main frame's, so
  // blank documents (which the page's printing frames use) pass here for
  // both; one the main frame commits is undone in on_load_changed.
  const Destination where = classify_navigation(uri, false);
  if (!new_window && (where == Destination::EmbeddedPage || where == Destination::BlankFrame)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                    (new_window && webkit_navigation_action_is_user_gesture(action));
  // A link the desktop cannot open is simply not followed.
  if (where == Destination::External && link) (void)open_address(run.record, uri);
  // Under automation the refusal is recorded: nothing in the page tells it.
  record_event(run.record, {{"kind", "navigation-refused"}, {"address", uri}});
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// No other view is ever made for the page (window.open and the like).
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// close: the page has closed, after the user's close or at the driver's
// end of its session.
void on_view_close(WebKitWebView*, gpointer data) {
  Running& run = *static_cast<Running*>(data);
  if (run.close.phase != ClosePhase::Open) {
    end_window(run, "page-closed");
    return;
  }
  if (run.window) gtk_widget_destroy(GTK_WIDGET(run.window));
}

// ---- Closing the window ---------------------------------------------------

// Told to the page when its window is asked to close, in the bridge's world,
// where no script of the page can reach: the page stores what is pending,
// and holds the close (the event's default prevented) while work the close
// must not cut short is under way; its event "somarel-window-may-close"
// then lets it go, which the relay's handler tells the shell. The event's
// detail names the program's commands during which the close was asked
// (DURING_CALLS, a JSON list): the page's work whose outcome one of them
// answered may have gone on to a question or a message meanwhile. Answers
// whether the page holds the close.
constexpr const char* kClosingScript = R"JS((function (duringCalls) {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var bridge = handlers && handlers.somarelBridge;
  var closing = new CustomEvent('somarel-window-closing',
    { cancelable: !!bridge, detail: { duringCalls: duringCalls } });
  if (window.dispatchEvent(closing)) return false;
  window.addEventListener('somarel-window-may-close', function () {
    bridge.postMessage({ closing: 'free' }).catch(function () {});
  }, { once: true });
  return true;
})(DURING_CALLS);)JS";

// The liveness check of a page that holds the close.
constexpr const char* kCheckScript = "0;";

// The window goes; under automation the record says why (`step`).
void end_window(Running& run, const char* step) {
  if (run.window == nullptr) return;
  record_event(run.record, {{"kind", "close"}, {"step", step}});
  gtk_widget_destroy(GTK_WIDGET(run.window));
}

void run_in_bridge_world(Running& run, const char* script, GAsyncReadyCallback done) {
  webkit_web_view_evaluate_javascript(run.view, script, -1, kBridgeWorld, nullptr, nullptr, done, &run);
}

// Whether an evaluation answered the value true; frees what it gave.
bool answered_true(WebKitWebView* view, GAsyncResult* result) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, &error);
  const bool yes = value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  return yes;
}

// The page's answer to the closing script: it holds the close, or it has
// stored what was pending (or cannot: no process, no page) and is now asked
// to close, its answer coming as the view's "close" (on_view_close). WebKit
// closes by itself a page slow to answer that question, so the storing came
// first.
void on_page_told_closing(GObject* view, GAsyncResult* result, gpointer data) {
  Running& run = *static_cast<Running*>(data);
  const bool held = answered_true(WEBKIT_WEB_VIEW(view), result);
  if (run.window == nullptr || run.close.phase != ClosePhase::Asking) return;
  if (held) {
    close_held(run.close);
    record_event(run.record, {{"kind", "close"}, {"step", "held"}});
    return;
  }
  webkit_web_view_try_close(run.view);
}

// during_calls: the commands of the program during which the user asked.
void ask_page_to_close(Running& run, const std::vector<std::string>& during_calls) {
  close_asking(run.close);
  json::Value names = json::Value::array();
  for (const std::string& name : during_calls) names.push_back(name);
  std::string script = kClosingScript;
  const std::string placeholder = "DURING_CALLS";
  script.replace(script.rfind(placeholder), placeholder.size(), json::write(names));
  run_in_bridge_world(run, script.c_str(), on_page_told_closing);
}

// The page let go of the close it held: it is told and asked again, as its
// work may have left something pending.
void note_close_let_go(Running& run) {
  if (run.window == nullptr || run.close.phase != ClosePhase::Held) return;
  record_event(run.record, {{"kind", "close"}, {"step", "let-go"}});
  ask_page_to_close(run, {});
}

void on_check_answered(GObject* view, GAsyncResult* result, gpointer data) {
  Running& run = *static_cast<Running*>(data);
  (void)answered_true(WEBKIT_WEB_VIEW(view), result);
  if (run.window != nullptr) close_check_answered(run.close);
}

gboolean on_close_tick(gpointer data) {
  Running& run = *static_cast<Running*>(data);
  switch (close_tick(run.close)) {
    case CloseTick::Wait: return G_SOURCE_CONTINUE;
    case CloseTick::Check:
      run_in_bridge_world(run, kCheckScript, on_check_answered);
      return G_SOURCE_CONTINUE;
    case CloseTick::GiveUp: break;
  }
  run.close_timer = 0;
  log::warn(kLogTarget, "A página não respondeu ao fechamento da janela em " +
                            std::to_string(kCloseLimitMs / 1000) + " s; a janela fecha sem ela");
  end_window(run, "unanswered");
  // Its process would hold the program's end as long again.
  webkit_web_view_terminate_web_process(run.view);
  return G_SOURCE_REMOVE;
}

// delete-event (the user closes the window): the window stays while the
// page stores what is pending, finishes the work it holds the close for,
// and closes. With no page to ask (its process has ended and no new one
// has started, or none ever did) the window goes at once: what the page had
// stored is kept, and none is left to type into while the window waits.
gboolean on_window_delete(GtkWidget*, GdkEvent*, gpointer data) {
  Running& run = *static_cast<Running*>(data);
  if (run.close.phase != ClosePhase::Open) return TRUE;
  if (!run.page_live) {
    end_window(run, "page-ended");
    return TRUE;
  }
  run.close_timer = g_timeout_add(kCloseTickMs, on_close_tick, &run);
  ask_page_to_close(run, run.calls_just_ended);
  return TRUE;
}

void on_window_destroy(GtkWidget*, gpointer data) {
  Running& run = *static_cast<Running*>(data);
  if (run.close_timer != 0) g_source_remove(run.close_timer);
  run.close_timer = 0;
  if (run.call_end_idle != 0) g_source_remove(run.call_end_idle);
  run.call_end_idle = 0;
  run.window = nullptr;
  gtk_main_quit();
}

// ---- Automation -------------------------------------------------------------

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Running*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  Running& run = *static_cast<Running*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, run.app->identity.package_name.c_str());
  webkit_application_info_set_version(info, run.app->identity.version_major,
                                      run.app->identity.version_minor,
                                      run.app->identity.version_patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), &run);
}

// ---- Building ---------------------------------------------------------------

GdkPixbuf* icon_pixbuf(const Icon& icon) {
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                icon.height, icon.width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

// Adds a document-start script for `frames`, in the page's own world
// (`world` null) or in the named one.
void add_script(WebKitUserContentManager* content, const std::string& source,
                const char* world = nullptr,
                WebKitUserContentInjectedFrames frames = WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// The page's read-only window.nativeServerHost (the host its send messages
// name), defined in the top frame's main world before the page's script.
void add_server_host_script(WebKitUserContentManager* content, const std::string& host) {
  add_script(content,
             "Object.defineProperty(window, 'nativeServerHost', { value: " + json::write_string(host) +
                 ", writable: false, configurable: false });",
             nullptr, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
}

Status build(Running& run) {
  const AppContext& app = *run.app;
  run.window_config = find_window(app, "main");
  if (run.window_config == nullptr) return fail("the application context has no window \"main\"");
  const WindowConfig& wc = *run.window_config;

  // The page's storage lives under the identifier, so it survives restarts.
  const AppFolders folders = app_folders(app.identity.identifier);
  auto scope = resolve_scope(app.permissions.fs_scope, folders);
  if (!scope.ok()) return fail(scope.error());
  run.fs_scope = *scope;
  run.record = open_automation_record(folders.data, run.config.automation);
  const std::string web_data = (folders.data / "webview").string();
  const std::string web_cache = (folders.cache / "webview").string();
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr);
  run.web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);

  webkit_web_context_register_uri_scheme(run.web_context, kScheme, on_scheme_request, &run, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(run.web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  if (run.config.automation) {
    webkit_web_context_set_automation_allowed(run.web_context, TRUE);
    g_signal_connect(run.web_context, "automation-started", G_CALLBACK(on_automation_started), &run);
  }

  // The bridge first, then each plug-in's script in registration order, in
  // the page's world; the relay and the native handler in the bridge's own
  // world, out of reach of every script of the page's world.
  run.content = webkit_user_content_manager_new();
  if (app.security.bridge_enabled) {
    add_script(run.content, kBridgeScript);
    for (const Plugin& plugin : run.config.plugins)
      if (!plugin.page_script.empty()) add_script(run.content, plugin.page_script);
    add_script(run.content, bridge_relay_script(), kBridgeWorld);
    g_signal_connect(run.content, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                     G_CALLBACK(on_bridge_message), &run);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(run.content, kBridgeHandler,
                                                                                 kBridgeWorld))
      return fail("cannot register the page bridge");
  }
  add_server_host_script(run.content, run.config.server_host);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // The page is one form and a few dialogs: it needs no GPU. A till without a
  // GPU driver runs WebKit's GL compositor on Mesa's software renderer, whose
  // rasteriser, compositor and Skia threads (a dozen and more in the page's
  // process) ended that process under load; drawn without them, none run.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  run.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", run.web_context,
                                          "user-content-manager", run.content, "settings", settings,
                                          "is-controlled-by-automation", run.config.automation ? TRUE : FALSE,
                                          nullptr));
  g_object_unref(settings);
  g_object_ref_sink(run.view);
  g_signal_connect(run.view, "decide-policy", G_CALLBACK(on_decide_policy), &run);
  g_signal_connect(run.view, "create", G_CALLBACK(on_create), &run);
  g_signal_connect(run.view, "load-changed", G_CALLBACK(on_load_changed), &run);
  g_signal_connect(run.view, "close", G_CALLBACK(on_view_close), &run);
  g_signal_connect(run.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &run);

  GdkPixbuf* icon = icon_pixbuf(app.default_icon);
  gtk_window_set_default_icon(icon);
  run.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_icon(run.window, icon);
  g_object_unref(icon);
  gtk_window_set_title(run.window, wc.title.c_str());
  gtk_window_set_role(run.window, wc.label.c_str());
  gtk_window_set_default_size(run.window, wc.width, wc.height);
  GdkGeometry hints{};
  hints.min_width = wc.min_width;
  hints.min_height = wc.min_height;
  gtk_window_set_geometry_hints(run.window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(run.window, wc.resizable);
  if (wc.centred) gtk_window_set_position(run.window, GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(run.window), GTK_WIDGET(run.view));
  g_signal_connect(run.window, "destroy", G_CALLBACK(on_window_destroy), &run);
  g_signal_connect(run.window, "delete-event", G_CALLBACK(on_window_delete), &run);

  // Under automation the driver navigates to the page itself.
  if (!run.config.automation) webkit_web_view_load_uri(run.view, wc.address.c_str());
  gtk_widget_show_all(GTK_WIDGET(run.window));
  gtk_widget_grab_focus(GTK_WIDGET(run.view));
  return ok_status();
}

}  // namespace

Result<int> run_shell(const AppContext& context, ShellConfig config) {
  // GTK reads no command-line arguments of ours.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  auto run = std::make_unique<Running>();
  run->app = &context;
  run->config = std::move(config);
  auto built = build(*run);
  if (!built.ok()) return fail(built.error());
  gtk_main();
  // Let the web view and its helper processes go in order, so the page's
  // storage is written out.
  if (run->view) g_object_unref(run->view);
  if (run->content) g_object_unref(run->content);
  if (run->web_context) g_object_unref(run->web_context);
  return 0;
}

}  // namespace somarel::shell
