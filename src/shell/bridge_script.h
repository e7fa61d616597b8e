// The page-side half of the bridge, in two scripts run in every frame at
// document start, before the page's own script:
//
// - in the page's own (main) world, window.nativeBridge.invoke(command,
//   args), which turns the call into JSON text and hands it, with a message
//   port for the answer, to the frame's relay as a DOM event;
// - in an isolated world of the shell's, the relay: the only script that can
//   post to the native handler (the handler exists in that world alone). It
//   passes on the calls of frames of the page's own origin and answers every
//   other frame (sandboxed, data:, foreign) with an error text. Nothing the
//   main world does can reach the relay's variables or the handler.
#pragma once

#include <string>

#include "shell/app_context.h"

namespace somarel::shell {

// The name of the script message handler, and the script world it lives in.
inline constexpr const char* kBridgeHandler = "somarelBridge";
inline constexpr const char* kBridgeWorld = "somarel-bridge";

// invoke(command, args) sends {command, args} (or {command, bytes} for a
// byte payload) and answers a Promise: resolved with the parsed JSON answer,
// rejected with the error text. Arguments that are not plain data (a
// function, a Symbol, a DOM node, a cycle) reject at once.
inline constexpr const char* kBridgeScript = R"JS((function () {
  if (window.nativeBridge) return;
  // Taken before the page's script runs, so that nothing it redefines
  // changes how a call travels.
  var stringify = JSON.stringify, parse = JSON.parse;
  var tagOf = Function.prototype.call.bind(Object.prototype.toString);
  var dispatch = Function.prototype.call.bind(EventTarget.prototype.dispatchEvent);
  var Channel = MessageChannel, Message = MessageEvent, Prom = Promise;
  var Bytes = Uint8Array, Buffer = ArrayBuffer, isView = ArrayBuffer.isView, toArray = Array.from;

  function textOf(e) {
    return e && typeof e.message === 'string' ? e.message : String(e);
  }

  // JSON.stringify's replacer (it sees dates already as text): only plain
  // data travels. Functions, symbols and objects other than plain objects,
  // arrays and boxed primitives (DOM nodes, maps, ...) are refused, where
  // JSON would drop them or write them as empty objects.
  function plainData(key, value) {
    var type = typeof value;
    if (type === 'object' && value !== null) {
      var tag = tagOf(value);
      if (tag === '[object Object]' || tag === '[object Array]' || tag === '[object Number]' ||
          tag === '[object String]' || tag === '[object Boolean]')
        return value;
      type = tag.slice(8, -1);
    } else if (type !== 'function' && type !== 'symbol' && type !== 'bigint') {
      return value;
    }
    throw new TypeError('a value of type ' + type + (key === '' ? '' : ' under "' + key + '"'));
  }

  function invoke(command, args) {
    var name = 'the call', text;
    try {
      name = String(command);
      var message = { command: name };
      if (args instanceof Buffer) {
        message.bytes = toArray(new Bytes(args));
      } else if (isView(args)) {
        message.bytes = toArray(new Bytes(args.buffer, args.byteOffset, args.byteLength));
      } else {
        message.args = args === undefined ? {} : args;
      }
      text = stringify(message, plainData);
    } catch (e) {
      return Prom.reject('the arguments of ' + name + ' cannot become JSON: ' + textOf(e));
    }
    return new Prom(function (resolve, reject) {
      var channel = new Channel();
      channel.port1.onmessage = function (event) {
        channel.port1.close();
        var answer = event.data;
        if (answer && answer.ok === true) {
          try { resolve(parse(answer.text)); } catch (e) { reject(textOf(e)); }
        } else {
          reject(answer && typeof answer.error === 'string' ? answer.error : 'the bridge gave no answer');
        }
      };
      var call = new Message('somarel-bridge-call', { data: text, ports: [channel.port2], cancelable: true });
      dispatch(document, call);
      // The relay takes every call it sees; none took this one.
      if (!call.defaultPrevented) {
        channel.port1.close();
        reject('the bridge is not available in this frame');
      }
    });
  }

  Object.defineProperty(window, 'nativeBridge', {
    value: Object.freeze({ invoke: invoke }),
    writable: false, configurable: false, enumerable: true
  });
})();)JS";

// The relay, for the isolated world. In the main frame it also tells the
// native side that a new document has started (see the shell's navigation
// guard).
inline std::string bridge_relay_script() {
  const std::string origin = std::string(kScheme) + "://" + kPageHost;
  return R"JS((function (PAGE_ORIGIN) {
  var handler = window.webkit.messageHandlers.somarelBridge;
  function textOf(e) {
    return e && typeof e.message === 'string' ? e.message : String(e);
  }
  if (self === top) handler.postMessage({ document: 'main' }).catch(function () {});
  // The relay keeps the call to itself: a second copy of the relay, should
  // one run in the same document, stays out.
  document.addEventListener('somarel-bridge-call', function (event) {
    event.stopImmediatePropagation();
    event.preventDefault();
    var ports = event.ports;
    var port = ports && ports[0];
    if (!port) return;
    // The frame's own origin, read now (an opaque origin reads "null").
    if (self.origin !== PAGE_ORIGIN) {
      port.postMessage({ ok: false, error: 'the bridge answers only the frames of the embedded page' });
      return;
    }
    if (typeof event.data !== 'string') {
      port.postMessage({ ok: false, error: 'the bridge received a call it cannot read' });
      return;
    }
    // The calling document as it is, for the native side's grants: its own
    // origin and its top frame's (unreadable, so "null", when the top frame
    // is of another origin). A same-document address change alters neither.
    var topOrigin = 'null';
    try { if (typeof top.origin === 'string') topOrigin = top.origin; } catch (e) {}
    handler.postMessage({ call: event.data, origin: self.origin, top: topOrigin }).then(function (text) {
      port.postMessage({ ok: true, text: text });
    }, function (e) {
      port.postMessage({ ok: false, error: textOf(e) });
    });
  }, true);
})(")JS" + origin + R"JS(");)JS";
}

}  // namespace somarel::shell
