// The dialogs plug-in: native message boxes and questions that do not hold
// up the page's script (shown, answered when closed), and the open and save
// file choosers. Under automation the boxes are also recorded, and the file
// choosers are recorded and answered as cancelled at once (no one is there
// to pick a file).
#include <gtk/gtk.h>

#include <memory>

#include "shell/plugins.h"

namespace somarel::shell {

namespace {

// Injected into the page to replace alert and confirm with bridge calls. alert returns at once and
// drops any rejection. confirm returns whatever invoke returns, so the page gets the answer later
// rather than as a boolean. An undefined message becomes an empty text.
const char kDialogScript[] = R"JS((function () {
  var invoke = window.nativeBridge.invoke;
  window.alert = function (message) {
    invoke('plugin:dialog|message', { message: String(message === undefined ? '' : message) })
      .catch(function () {});
  };
  window.confirm = function (message) {
    return invoke('plugin:dialog|confirm', { message: String(message === undefined ? '' : message) });
  };
})();)JS";

// Gives the string at `key` only when `obj` is an object holding a string there; any other shape,
// a number at that key included, yields `fallback`, which the caller computes before the call.
std::string text_member(const json::Value& obj, const char* key, const std::string& fallback) {
  if (obj.is_object() && obj.contains(key) && obj.at(key).is_string())
    return obj.at(key).get<std::string>();
  return fallback;
}

// The dialog's options: the "options" object when given, else the arguments.
const json::Value& options_of(const json::Value& args) {
  if (args.is_object() && args.contains("options") && args.at("options").is_object())
    return args.at("options");
  return args;
}

// Any kind other than "warning" or "error", "info" included, gives an information box.
GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// State of one shown box, allocated in show_box and owned from then on by on_box_response, which
// deletes it after answering; `question` is true for ask and confirm.
struct BoxCall {
  Reply reply;
  bool question = false;
};

void on_box_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<BoxCall> call(static_cast<BoxCall*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // ask and confirm answer true only for the positive button; No, Cancel or closing the box
  // another way answers false. message answers null whatever the response.
  if (call->question)
    call->reply(value_answer(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES));
  else
    call->reply(value_answer(nullptr));
}

// message / ask / confirm: a box shown without waiting; the answer comes
// when it is closed.
void show_box(const CallContext& ctx, const std::string& command, const json::Value& args,
              const Reply& reply) {
  const json::Value& opts = options_of(args);
  // The text is read from the top-level arguments, not the options: "message", else "text", else
  // empty. Title and kind come from the options, and the title defaults to the product name.
  const std::string text = text_member(args, "message", text_member(args, "text", ""));
  const std::string title = text_member(opts, "title", ctx.app->identity.product_name);
  const std::string kind = text_member(opts, "kind", "info");

  // Passed through "%s" so that a '%' in the page's text is shown as is and not read as a format
  // directive.
  GtkWidget* dialog = gtk_message_dialog_new(ctx.window, GTK_DIALOG_DESTROY_WITH_PARENT,
                                             message_type(kind), GTK_BUTTONS_NONE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  auto* call = new BoxCall{reply, command != "message"};
  // Each question box gets its negative button first and its positive one second; the options may
  // override either label.
  if (command == "ask") {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_member(opts, "noLabel", "Não").c_str(), GTK_RESPONSE_NO);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_member(opts, "yesLabel", "Sim").c_str(), GTK_RESPONSE_YES);
  } else if (command == "confirm") {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_member(opts, "cancelLabel", "Cancelar").c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_member(opts, "okLabel", "OK").c_str(), GTK_RESPONSE_OK);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_member(opts, "okLabel", "OK").c_str(), GTK_RESPONSE_OK);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_box_response), call);
  if (ctx.record->enabled) {
    // Tests drive the page by injected events; the box must not take the
    // keyboard from it.
    gtk_window_set_accept_focus(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(dialog), FALSE);
  }
  gtk_widget_show(dialog);
  // Recorded right after showing. show_box returns without an answer, which comes only from
  // on_box_response.
  record_event(*ctx.record, {{"kind", command}, {"title", title}, {"text", text}, {"shown", true}});
}

struct ChooserCall {
  Reply reply;
  bool multiple = false;
};

void on_chooser_response(GtkNativeDialog* native, gint response, gpointer data) {
  std::unique_ptr<ChooserCall> call(static_cast<ChooserCall*>(data));
  json::Value answer(nullptr);
  // Only an accepted chooser yields paths. When several are allowed, the answer is an array of
  // every chosen path, possibly empty; otherwise it is the first path, or null when none came
  // back.
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
    if (call->multiple) {
      answer = json::Value::array();
      for (GSList* f = files; f; f = f->next) answer.push_back(static_cast<const char*>(f->data));
    } else if (files) {
      answer = static_cast<const char*>(files->data);
    }
    g_slist_free_full(files, g_free);
  }
  // Drops the reference created by gtk_file_chooser_native_new, after the file names have been
  // read.
  g_object_unref(native);
  call->reply(value_answer(answer));
}

// Each filter object becomes one named filter of "*.ext" patterns: {"name": "Images",
// "extensions": ["png", "jpg"]} gives "*.png" and "*.jpg". Non-object entries and non-text
// extensions are skipped, and a filter without extensions is still added.
void add_filters(GtkFileChooser* chooser, const json::Value& opts) {
  if (!opts.contains("filters") || !opts.at("filters").is_array()) return;
  for (const json::Value& f : opts.at("filters")) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_member(f, "name", "").c_str());
    if (f.contains("extensions") && f.at("extensions").is_array())
      for (const json::Value& ext : f.at("extensions"))
        if (ext.is_string()) gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// open / save: the native file chooser; answers the chosen path (a list
// when several may be chosen) or null when cancelled.
void show_chooser(const CallContext& ctx, const std::string& command, const json::Value& args,
                  const Reply& reply) {
  const json::Value& opts = options_of(args);
  const bool save = command == "save";
  // A save chooser never allows several files or folder picking, whatever the options say;
  // otherwise only a real boolean true enables either.
  const bool multiple = !save && opts.contains("multiple") && opts.at("multiple").is_boolean() &&
                        opts.at("multiple").get<bool>();
  const bool folder = !save && opts.contains("directory") && opts.at("directory").is_boolean() &&
                      opts.at("directory").get<bool>();
  const std::string title = text_member(opts, "title", save ? "Salvar" : "Abrir");
  // Under automation no chooser appears: the call is recorded with shown false and answered null
  // at once, as a cancel would be.
  if (ctx.record->enabled) {
    record_event(*ctx.record, {{"kind", command}, {"title", title}, {"shown", false}});
    reply(value_answer(nullptr));
    return;
  }
  GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                         : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      title.c_str(), ctx.window, action, save ? "_Salvar" : "_Abrir", "_Cancelar");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  const std::string default_path = text_member(opts, "defaultPath", "");
  // An existing folder opens the chooser there. Otherwise a save chooser takes the whole text as
  // the proposed file name, and an open chooser preselects it as a file.
  if (!default_path.empty()) {
    if (g_file_test(default_path.c_str(), G_FILE_TEST_IS_DIR))
      gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
    else if (save)
      gtk_file_chooser_set_current_name(chooser, default_path.c_str());
    else
      gtk_file_chooser_set_filename(chooser, default_path.c_str());
  }
  add_filters(chooser, opts);
  auto* call = new ChooserCall{reply, multiple};
  g_signal_connect(native, "response", G_CALLBACK(on_chooser_response), call);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace

Plugin dialog_plugin() {
  Plugin p;
  p.id = "dialog";
  p.page_script = kDialogScript;
  p.run = [](const CallContext& ctx, const std::string& command, const json::Value& args,
             const Reply& reply) {
    if (command == "message" || command == "ask" || command == "confirm")
      show_box(ctx, command, args, reply);
    else if (command == "open" || command == "save")
      show_chooser(ctx, command, args, reply);
    else
      reply(error_answer("plugin:dialog|" + command + " is not supported by this program"));
  };
  return p;
}

}  // namespace somarel::shell
