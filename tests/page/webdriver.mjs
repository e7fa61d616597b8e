// A small W3C WebDriver client over plain HTTP (node's fetch): only the
// commands the page tests use. Element references are the driver's ids.
const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export const KEY = { ENTER: '\uE007', TAB: '\uE004', BACKSPACE: '\uE003', END: '\uE010' };

/* request(url, method, body): one driver call; throws with the driver's
** message on an error answer. */
async function request(url, method, body) {
  const res = await fetch(url, {
    method,
    headers: { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  let json;
  try { json = JSON.parse(text); } catch { json = { value: text }; }
  if (!res.ok) {
    const v = json.value || {};
    throw new Error(`WebDriver ${method} ${url}: ${v.error || res.status}: ${v.message || text}`);
  }
  return json.value;
}

/* Session: commands of one open session at driverUrl. */
export class Session {
  constructor(driverUrl, id) {
    this.driverUrl = driverUrl.replace(/\/$/, '');
    this.id = id;
  }

  static async create(driverUrl, capabilities) {
    const value = await request(driverUrl.replace(/\/$/, '') + '/session', 'POST',
      { capabilities: { alwaysMatch: capabilities } });
    return new Session(driverUrl, value.sessionId);
  }

  cmd(method, path, body) {
    return request(`${this.driverUrl}/session/${this.id}${path}`, method, body);
  }

  navigate(url) { return this.cmd('POST', '/url', { url }); }
  url() { return this.cmd('GET', '/url'); }
  // Runs a function body in the page; args may hold element references.
  exec(script, ...args) { return this.cmd('POST', '/execute/sync', { script, args }); }
  execAsync(script, ...args) { return this.cmd('POST', '/execute/async', { script, args }); }
  async find(css) {
    const v = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return { [ELEMENT_KEY]: v[ELEMENT_KEY] };
  }
  async findAll(css) {
    const list = await this.cmd('POST', '/elements', { using: 'css selector', value: css });
    return list.map(v => ({ [ELEMENT_KEY]: v[ELEMENT_KEY] }));
  }
  click(el) { return this.cmd('POST', `/element/${el[ELEMENT_KEY]}/click`, {}); }
  sendKeys(el, text) { return this.cmd('POST', `/element/${el[ELEMENT_KEY]}/value`, { text }); }
  clear(el) { return this.cmd('POST', `/element/${el[ELEMENT_KEY]}/clear`, {}); }
  async activeElement() {
    const v = await this.cmd('GET', '/element/active');
    return { [ELEMENT_KEY]: v[ELEMENT_KEY] };
  }
  // Keys typed into whatever has the focus (key actions).
  async typeActive(text) {
    const actions = [];
    for (const ch of text) actions.push({ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch });
    await this.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kbd', actions }] });
    await this.cmd('DELETE', '/actions');
  }
  screenshot() { return this.cmd('GET', '/screenshot'); }
  setWindowRect(rect) { return this.cmd('POST', '/window/rect', rect); }
  quit() { return request(`${this.driverUrl}/session/${this.id}`, 'DELETE'); }
}
