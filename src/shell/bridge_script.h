// The page-side half of the bridge: defines window.nativeBridge in every
// frame before the page's own script runs.
#pragma once

namespace somarel::shell {

// The name of the script message handler the bridge posts to.
inline constexpr const char* kBridgeHandler = "somarelBridge";

// invoke(command, args) posts {command, args} (or {command, bytes} for a
// byte payload) and answers a Promise: resolved with the parsed JSON answer,
// rejected with the error text.
inline constexpr const char* kBridgeScript = R"JS((function () {
  if (window.nativeBridge) return;
  var handler = window.webkit && window.webkit.messageHandlers &&
                window.webkit.messageHandlers.somarelBridge;
  function invoke(command, args) {
    var message = { command: String(command) };
    if (args instanceof ArrayBuffer) {
      message.bytes = Array.from(new Uint8Array(args));
    } else if (ArrayBuffer.isView(args)) {
      message.bytes = Array.from(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
    } else {
      message.args = args === undefined ? {} : args;
    }
    var posted;
    try {
      posted = handler.postMessage(message);
    } catch (e) {
      return Promise.reject(String(e && e.message !== undefined ? e.message : e));
    }
    return Promise.resolve(posted).then(function (text) {
      return JSON.parse(text);
    }, function (e) {
      throw (e && typeof e.message === 'string') ? e.message : String(e);
    });
  }
  Object.defineProperty(window, 'nativeBridge', {
    value: Object.freeze({ invoke: invoke }),
    writable: false, configurable: false, enumerable: true
  });
})();)JS";

}  // namespace somarel::shell
