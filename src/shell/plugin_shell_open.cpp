// The shell-open plug-in: hands web, mail and telephone addresses to the
// desktop's default handler. It runs no programs.
#include <gio/gio.h>

#include "shell/navigation.h"
#include "shell/plugins.h"

namespace somarel::shell {

namespace {

// Links with a new-window target and an allowed address open outside.
const char kLinkScript[] = R"JS((function () {
  function onClick(event) {
    var el = event.target;
    while (el && !(el.tagName && el.tagName.toUpperCase() === 'A')) el = el.parentElement;
    if (!el) return;
    var href = el.href;
    if (href && /^(https?:\/\/|mailto:|tel:)/.test(href) && el.target === '_blank') {
      window.nativeBridge.invoke('plugin:shell|open', { path: href }).catch(function () {});
      event.preventDefault();
    }
  }
  window.addEventListener('DOMContentLoaded', function () {
    var body = document.querySelector('body');
    if (body) body.addEventListener('click', onClick);
  });
})();)JS";

}  // namespace

// Under automation (record enabled) the address is only recorded as an "open-address" event and
// success is returned, so a test run never launches the desktop handler; otherwise GIO's default
// handler for the address's scheme is asked to open it.
Status open_address(const AutomationRecord& record, const std::string& address) {
  if (record.enabled) {
    record_event(record, {{"kind", "open-address"}, {"address", address}});
    return ok_status();
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
    // GIO may report failure without setting an error, so the text falls back to "no handler"
    // rather than dereferencing null.
    std::string text = std::string("cannot open ") + address + ": " +
                       (error ? error->message : "no handler");
    // The message is copied into `text` above before the error is freed here, so the returned
    // failure does not point into freed memory.
    g_clear_error(&error);
    return fail(text);
  }
  return ok_status();
}

Plugin shell_open_plugin() {
  Plugin p;
  p.id = "shell";
  p.page_script = kLinkScript;
  // Every path through this handler calls `reply` exactly once and then returns, as the plug-in
  // contract requires.
  p.run = [](const CallContext& ctx, const std::string& command, const json::Value& args,
             const Reply& reply) {
    if (command != "open") {
      reply(error_answer("plugin:shell|" + command + " is not supported by this program"));
      return;
    }
    if (!args.is_object() || !args.contains("path") || !args.at("path").is_string()) {
      reply(error_answer("plugin:shell|open needs the address as text under path"));
      return;
    }
    const std::string address = args.at("path").get<std::string>();
    // The control-character check comes before the scheme check, so an address with a line break
    // gets its own refusal message even when its scheme is allowed.
    if (breaks_address(address)) {
      reply(error_answer("plugin:shell|open refused: the address holds a line break or another control character"));
      return;
    }
    if (!is_external_address(address)) {
      reply(error_answer("plugin:shell|open refused: only http, https, mailto and tel addresses open"));
      return;
    }
    auto opened = open_address(*ctx.record, address);
    // Success answers JSON null; a failure passes on the desktop's reason from open_address.
    reply(opened.ok() ? value_answer(nullptr) : error_answer(opened.error()));
  };
  return p;
}

}  // namespace somarel::shell
