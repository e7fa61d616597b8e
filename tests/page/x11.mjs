// A few requests of the X11 protocol over the display's socket, for what a
// window manager or the user does to the program's window and WebDriver
// cannot: finding the program's top-level window, asking it to close
// (WM_DELETE_WINDOW, as a click on the title bar's close button does) and
// reading what the window shows on the screen. Xvfb runs without access
// control here, so no authorisation is sent.
import { execFileSync } from 'node:child_process';
import net from 'node:net';

const sleep = ms => new Promise(r => setTimeout(r, ms));

/* connect(display): a connection to the X server of display (":N"); ->
** { root, request(bytes, reply), close() }. */
async function connect(display = process.env.DISPLAY) {
  const n = /^:(\d+)/.exec(display || '');
  if (!n) throw new Error('no X display in DISPLAY: ' + display);
  const socket = net.createConnection('/tmp/.X11-unix/X' + n[1]);
  let buffer = Buffer.alloc(0);
  let wake = null;
  socket.on('data', chunk => { buffer = Buffer.concat([buffer, chunk]); if (wake) wake(); });
  socket.on('error', () => { if (wake) wake(); });
  await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('error', reject); });

  // Waits until the buffer holds n bytes (bounded), then takes them.
  const take = async count => {
    const end = Date.now() + 10000;
    while (buffer.length < count) {
      if (Date.now() > end || socket.destroyed) throw new Error('the X server did not answer');
      await new Promise(resolve => { wake = resolve; setTimeout(resolve, 100); });
      wake = null;
    }
    const out = buffer.subarray(0, count);
    buffer = buffer.subarray(count);
    return out;
  };

  const setup = Buffer.alloc(12);
  setup.write('l', 0, 'latin1');
  setup.writeUInt16LE(11, 2);
  socket.write(setup);
  const head = await take(8);
  const rest = await take(head.readUInt16LE(6) * 4);
  if (head[0] !== 1) throw new Error('the X server refused the connection');
  const info = Buffer.concat([head, rest]);
  const vendorLength = info.readUInt16LE(24);
  const formats = info[29];
  const screens = 40 + Math.ceil(vendorLength / 4) * 4 + formats * 8;
  const root = info.readUInt32LE(screens);

  // One request; -> its reply (32 bytes and more) when reply is true.
  const request = async (bytes, reply) => {
    socket.write(bytes);
    if (!reply) return null;
    for (;;) {
      const packet = await take(32);
      if (packet[0] === 0) throw new Error('X error ' + packet[1] + ' for request ' + bytes[0]);
      if (packet[0] !== 1) continue;  // an event
      const more = packet.readUInt32LE(4) * 4;
      return more ? Buffer.concat([packet, await take(more)]) : packet;
    }
  };
  return { root, request, close: () => socket.destroy() };
}

function internAtom(x, name) {
  const text = Buffer.from(name, 'latin1');
  const padded = Math.ceil(text.length / 4) * 4;
  const b = Buffer.alloc(8 + padded);
  b[0] = 16;  // InternAtom
  b.writeUInt16LE(2 + padded / 4, 2);
  b.writeUInt16LE(text.length, 4);
  text.copy(b, 8);
  return x.request(b, true).then(r => r.readUInt32LE(8));
}

// A request whose one argument is a window; -> its reply.
function aboutWindow(x, opcode, window) {
  const b = Buffer.alloc(8);
  b[0] = opcode;
  b.writeUInt16LE(2, 2);
  b.writeUInt32LE(window, 4);
  return x.request(b, true);
}

async function children(x, window) {
  const r = await aboutWindow(x, 15, window);  // QueryTree
  const count = r.readUInt16LE(16);
  return Array.from({ length: count }, (_, i) => r.readUInt32LE(32 + 4 * i));
}

// The 32-bit values of a window's property (empty when it has none).
async function property32(x, window, atom) {
  const b = Buffer.alloc(24);
  b[0] = 20;  // GetProperty, any type
  b.writeUInt16LE(6, 2);
  b.writeUInt32LE(window, 4);
  b.writeUInt32LE(atom, 8);
  b.writeUInt32LE(0, 12);
  b.writeUInt32LE(0, 16);
  b.writeUInt32LE(64, 20);
  const r = await x.request(b, true);
  if (r[1] !== 32) return [];
  return Array.from({ length: r.readUInt32LE(16) }, (_, i) => r.readUInt32LE(32 + 4 * i));
}

async function viewable(x, window) {
  const r = await aboutWindow(x, 3, window);  // GetWindowAttributes
  return r[26] === 2;
}

/* findWindow(pid, limitMs): the shown top-level window of process pid that
** takes WM_DELETE_WINDOW; waits for it to appear. -> the window id. */
export async function findWindow(pid, limitMs = 20000) {
  const x = await connect();
  try {
    const [pidAtom, protocols, del] = [await internAtom(x, '_NET_WM_PID'), await internAtom(x, 'WM_PROTOCOLS'),
      await internAtom(x, 'WM_DELETE_WINDOW')];
    const end = Date.now() + limitMs;
    for (;;) {
      for (const w of await children(x, x.root)) {
        try {
          if ((await property32(x, w, pidAtom))[0] !== pid) continue;
          if (!(await property32(x, w, protocols)).includes(del)) continue;
          if (await viewable(x, w)) return w;
        } catch (e) {
          // Another program's window went between the listing and the
          // question (BadWindow): not the one looked for.
          if (!/^X error 3 /.test(e.message)) throw e;
        }
      }
      if (Date.now() > end) throw new Error('no window of process ' + pid);
      await sleep(100);
    }
  } finally {
    x.close();
  }
}

/* shownWindows(pid): the shown top-level windows of process pid, now. */
export async function shownWindows(pid) {
  const x = await connect();
  try {
    const pidAtom = await internAtom(x, '_NET_WM_PID');
    const shown = [];
    for (const w of await children(x, x.root)) {
      try {
        if ((await property32(x, w, pidAtom))[0] === pid && await viewable(x, w)) shown.push(w);
      } catch (e) {
        if (!/^X error 3 /.test(e.message)) throw e;  // the window went meanwhile
      }
    }
    return shown;
  } finally {
    x.close();
  }
}

/* askToClose(window): send the window WM_DELETE_WINDOW, as a window manager
** does when the user closes it. */
export async function askToClose(window) {
  const x = await connect();
  try {
    const [protocols, del] = [await internAtom(x, 'WM_PROTOCOLS'), await internAtom(x, 'WM_DELETE_WINDOW')];
    const b = Buffer.alloc(44);
    b[0] = 25;  // SendEvent to the window's owner, no propagation, no mask
    b.writeUInt16LE(11, 2);
    b.writeUInt32LE(window, 4);
    b.writeUInt32LE(0, 8);
    b[12] = 33;  // ClientMessage
    b[13] = 32;
    b.writeUInt32LE(window, 16);
    b.writeUInt32LE(protocols, 20);
    b.writeUInt32LE(del, 24);  // data: WM_DELETE_WINDOW, CurrentTime
    await x.request(b, false);
    const sync = Buffer.alloc(4);
    sync[0] = 43;  // GetInputFocus: answered once the event is sent
    sync.writeUInt16LE(1, 2);
    await x.request(sync, true);
  } finally {
    x.close();
  }
}

/* windowPicture(window): what the window shows on the screen, as PNG
** bytes (ImageMagick's import). */
export function windowPicture(window) {
  return execFileSync('import', ['-window', '0x' + window.toString(16), 'png:-'], { maxBuffer: 64 * 1024 * 1024 });
}

/* screenPixels(window, rect): the RGB bytes of a rectangle {x, y, width,
** height} of what the window shows on the screen (ImageMagick's import). */
export function screenPixels(window, rect) {
  const crop = `${rect.width}x${rect.height}+${rect.x}+${rect.y}`;
  return execFileSync('import', ['-window', '0x' + window.toString(16), '-crop', crop, '-depth', '8', 'rgb:-'],
    { maxBuffer: 64 * 1024 * 1024 });
}
