// Runs the page's own script files (page/src/script, in the order of
// page/src/source-files.txt, as one script like the document's) in a node:vm
// context, for the unit tests of what needs no window. Left out is the file
// that wires the document's buttons and starts the page at load; what the
// others touch of the document is a plain record per element id (value,
// textContent, className, style), which the tests fill in and read; the
// window takes and sends events.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { webcrypto } from 'node:crypto';
import { fileURLToPath } from 'node:url';

const PAGE_SRC = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'page', 'src');
const WIRING = ['script/18-start.js'];

/* scriptParts(): the page's script files in document order, less WIRING. */
function scriptParts() {
  const parts = fs.readFileSync(path.join(PAGE_SRC, 'source-files.txt'), 'utf8').split('\n')
    .filter(line => line !== '' && !line.startsWith('#'));
  for (const name of WIRING) if (!parts.includes(name)) throw new Error('no page part ' + name);
  return parts.filter(name => name.endsWith('.js') && !WIRING.includes(name));
}

/* loadPage(): a fresh page script; -> { fn, run(body, ...values), field(id),
** setFields({id: value}), clearFields() }. fn holds the page's functions
** (for plain values in and out). run(body, ...values) runs body as a
** function in the page with copies of values as arguments[0..] and
** answers a copy of its result in the test's own realm. */
export function loadPage() {
  const elements = new Map();
  const field = id => {
    if (!elements.has(id)) {
      elements.set(id, { id, value: '', textContent: '', className: '', style: {}, addEventListener() {} });
    }
    return elements.get(id);
  };
  // The window's own events (the shell's close among them).
  const events = new EventTarget();
  const context = vm.createContext({
    console, crypto: webcrypto, document: { getElementById: field }, Event, CustomEvent,
    addEventListener: events.addEventListener.bind(events),
    removeEventListener: events.removeEventListener.bind(events),
    dispatchEvent: events.dispatchEvent.bind(events),
  });
  vm.runInContext('globalThis.window = globalThis;', context);
  const code = scriptParts().map(name => fs.readFileSync(path.join(PAGE_SRC, name), 'utf8')).join('');
  vm.runInContext(code, context, { filename: 'page/src/script (joined)' });
  return {
    fn: context,
    run(body, ...values) {
      context.__args = structuredClone(values);
      try {
        return structuredClone(vm.runInContext(`(function () {\n${body}\n}).apply(null, __args)`, context));
      } finally {
        delete context.__args;
      }
    },
    field,
    setFields(values) {
      for (const [id, v] of Object.entries(values)) field(id).value = v;
    },
    clearFields() { elements.clear(); },
  };
}
