// Page settings and passwords: stored settings, password records, the settings dialog, suggestions.

/* ------------------------------------------------------------------ *
 * Page settings and suggestion lists
 * ------------------------------------------------------------------ */

const CFG_KEY = 'sm_cfg';
const CFG_LIST_KEYS = ['operadores', 'gerentes', 'despesas', 'clientes', 'vales_nomes'];
const PASSWORD_KEYS = ['admin_password', 'dynamic_password'];

// Password records: PBKDF2 with SHA-256 and a fresh random salt per value.
const PW_ALGORITHM = 'PBKDF2-SHA-256';
const PW_ITERATIONS = 600000;
const PW_SALT_BYTES = 16;

/* defaultConfig(): the page settings of a fresh installation. */
function defaultConfig() {
  return {
    operadores: ['Marina', 'Paulo', 'Renata'],
    gerentes: ['Carlos', 'Helena', 'Sérgio'],
    despesas: ['Energia', 'Água', 'Manutenção', 'Limpeza', 'Insumos'],
    clientes: [],
    vales_nomes: [],
    daily_code_enabled: false,
  };
}

let config = defaultConfig();
// Which password fields the user typed in since the dialog opened.
let _pwEdited = { admin_password: false, dynamic_password: false };

/* loadConfig(): read sm_cfg over the defaults (top-level keys replace the
** defaults whole); an unreadable entry leaves the defaults. */
function loadConfig() {
  const merged = defaultConfig();
  try {
    const text = localStorage.getItem(CFG_KEY);
    if (text != null) {
      const stored = JSON.parse(text);
      if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
        Object.assign(merged, stored);
        // A list key that holds no list takes its default again.
        const defaults = defaultConfig();
        for (const key of CFG_LIST_KEYS) {
          if (!Array.isArray(merged[key])) merged[key] = defaults[key];
        }
      }
    }
  } catch (e) { /* defaults stand */ }
  config = merged;
}

/* bytesToBase64(bytes) / base64ToBytes(text): salt and digest encoding. */
function bytesToBase64(bytes) {
  let s = '';
  for (const b of bytes) s += String.fromCharCode(b);
  return btoa(s);
}
function base64ToBytes(text) {
  const s = atob(text);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

/* pbkdf2Digest(password, salt, iterations): the 32-byte PBKDF2-SHA-256
** digest of a password. */
async function pbkdf2Digest(password, salt, iterations) {
  const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(password),
    'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: salt, iterations: iterations }, key, 256);
  return new Uint8Array(bits);
}

/* makePasswordRecord(password): a stored form of a password: algorithm,
** iterations, random salt and digest; never the password itself. */
async function makePasswordRecord(password) {
  const salt = crypto.getRandomValues(new Uint8Array(PW_SALT_BYTES));
  const digest = await pbkdf2Digest(password, salt, PW_ITERATIONS);
  return {
    algorithm: PW_ALGORITHM,
    iterations: PW_ITERATIONS,
    salt: bytesToBase64(salt),
    digest: bytesToBase64(digest),
  };
}

/* isPasswordSet(stored): whether a stored password value names a password. */
function isPasswordSet(stored) {
  return stored != null && stored !== '';
}

/* checkPassword(stored, entry): whether an entry matches a stored password
** (a record, or text still stored in clear); an empty entry never matches. */
async function checkPassword(stored, entry) {
  if (typeof entry !== 'string' || entry === '' || !isPasswordSet(stored)) return false;
  if (typeof stored === 'string') return stored === entry;
  if (typeof stored !== 'object' || stored.algorithm !== PW_ALGORITHM) return false;
  // A record whose work factor is out of all reason is refused rather than
  // left to hold the page.
  const iterations = Number(stored.iterations);
  if (!Number.isInteger(iterations) || iterations < 1 || iterations > 10000000) return false;
  try {
    const expected = base64ToBytes(stored.digest);
    const got = await pbkdf2Digest(entry, base64ToBytes(stored.salt), iterations);
    if (got.length !== expected.length) return false;
    let diff = 0;
    for (let i = 0; i < got.length; i++) diff |= got[i] ^ expected[i];
    return diff === 0;
  } catch (e) {
    return false;
  }
}

/* renderCfgList(key, containerId): the settings list as editable rows. */
function renderCfgList(key, containerId) {
  const container = document.getElementById(containerId);
  if (!container) return;
  container.replaceChildren();
  const list = Array.isArray(config[key]) ? config[key] : (config[key] = []);
  list.forEach((item, i) => {
    const row = document.createElement('div');
    row.className = 'cfg-item';
    const input = document.createElement('input');
    input.type = 'text';
    input.value = item == null ? '' : String(item);
    input.addEventListener('change', () => { list[i] = input.value; });
    const rm = document.createElement('button');
    rm.type = 'button';
    rm.className = 'btn-rm';
    rm.textContent = '✕';
    rm.addEventListener('click', () => {
      list.splice(i, 1);
      renderCfgList(key, containerId);
      focusAfterRemoval(containerId, i);
    });
    row.append(input, rm);
    container.appendChild(row);
  });
}

/* focusAfterRemoval(containerId, i): after item i of a settings list was
** removed and the list rendered again, the focus (lost with the removed
** row) goes to the remove button of the item now in that place, else of
** the item before it, else to the list's add button. */
function focusAfterRemoval(containerId, i) {
  const buttons = document.getElementById(containerId).querySelectorAll('.btn-rm');
  const section = CFG_SECTIONS.find(s => s.list === containerId);
  const target = buttons[Math.min(i, buttons.length - 1)] || (section && document.getElementById(section.add));
  if (target) target.focus();
}

// Settings lists with their containers and add buttons, in dialog order.
const CFG_SECTIONS = [
  { key: 'operadores', list: 'cfg-operadores-list', add: 'cfg-add-operador' },
  { key: 'gerentes', list: 'cfg-gerentes-list', add: 'cfg-add-gerente' },
  { key: 'despesas', list: 'cfg-despesas-list', add: 'cfg-add-despesa' },
  { key: 'clientes', list: 'cfg-clientes-list', add: 'cfg-add-cliente' },
  { key: 'vales_nomes', list: 'cfg-vales-list', add: 'cfg-add-vales' },
];

/* openConfig(): show the settings dialog with the lists, empty password
** fields and the stored switch; the page beneath takes no keys. */
function openConfig() {
  for (const s of CFG_SECTIONS) renderCfgList(s.key, s.list);
  setVal('cfg-admin-password', '');
  setVal('cfg-dynamic-password', '');
  _pwEdited = { admin_password: false, dynamic_password: false };
  document.getElementById('cfg-daily-code').checked = config.daily_code_enabled === true;
  const overlay = document.getElementById('modal-config');
  overlay.classList.add('open');
  openDialog(overlay);
}

/* closeConfig(): hide the settings dialog; list edits stay in memory. */
function closeConfig() {
  const overlay = document.getElementById('modal-config');
  overlay.classList.remove('open');
  closeDialog(overlay);
}

/* saveConfig(): take the password fields and the switch, store config under
** sm_cfg and rebuild the suggestion lists. */
async function saveConfig() {
  const typed = {
    admin_password: val('cfg-admin-password'),
    dynamic_password: val('cfg-dynamic-password'),
  };
  for (const key of PASSWORD_KEYS) {
    try {
      if (_pwEdited[key]) {
        const text = typed[key].trim();
        if (text === '') delete config[key];
        else config[key] = await makePasswordRecord(text);
      } else if (typeof config[key] === 'string' && config[key] !== '') {
        config[key] = await makePasswordRecord(config[key]);
      }
    } catch (e) {
      // Without the web view's hashing the password is left as it was:
      // it is never written in clear by this save.
      console.warn('saveConfig: password not stored:', e);
    }
  }
  config.daily_code_enabled = document.getElementById('cfg-daily-code').checked;
  try {
    localStorage.setItem(CFG_KEY, JSON.stringify(config));
  } catch (e) { /* settings stay in memory as edited */ }
  buildDatalists();
}

/* uniqueSorted(items): items without exact duplicates (first kept), sorted
** by pt-BR collation. */
const PT_COLLATOR = new Intl.Collator('pt-BR');
function uniqueSorted(items) {
  const seen = new Set();
  const out = [];
  for (const item of items) {
    const s = item == null ? '' : String(item);
    if (!seen.has(s)) { seen.add(s); out.push(s); }
  }
  return out.sort(PT_COLLATOR.compare);
}

/* namesIn(list, key): the non-empty texts of one member of the rows. */
function namesIn(list, key) {
  if (!Array.isArray(list)) return [];
  return list.map(r => (r && typeof r === 'object' ? r[key] : '')).filter(n => typeof n === 'string' && n !== '');
}

/* fillDatalist(id, items): replace a datalist's options (created at the end
** of the body when missing). */
function fillDatalist(id, items) {
  let dl = document.getElementById(id);
  if (!dl) {
    dl = document.createElement('datalist');
    dl.id = id;
    document.body.appendChild(dl);
  }
  dl.replaceChildren(...items.map(item => {
    const opt = document.createElement('option');
    opt.value = item;
    return opt;
  }));
}

/* buildDatalists(): merge the draft's staff-advance and manager names into
** the settings and rebuild the four suggestion lists. */
function buildDatalists() {
  const list = v => (Array.isArray(v) ? v : []);
  config.vales_nomes = uniqueSorted(list(config.vales_nomes).concat(namesIn(estado.vales, 'nome')));
  config.gerentes = uniqueSorted(list(config.gerentes).concat(namesIn(estado.sangrias, 'gerente')));
  fillDatalist('dl-operadores', uniqueSorted(list(config.operadores)));
  fillDatalist('dl-gerente', uniqueSorted(config.gerentes));
  fillDatalist('dl-despesa', uniqueSorted(list(config.despesas)));
  fillDatalist('dl-vales', uniqueSorted(config.vales_nomes));
}

/* attachConfigHandlers(): the settings dialog's buttons. */
function attachConfigHandlers() {
  document.getElementById('btn-config').addEventListener('click', openConfig);
  document.getElementById('modal-close').addEventListener('click', closeConfig);
  const overlay = document.getElementById('modal-config');
  closeOnClickBeside(overlay, closeConfig);
  for (const s of CFG_SECTIONS) {
    document.getElementById(s.add).addEventListener('click', () => {
      if (!Array.isArray(config[s.key])) config[s.key] = [];
      config[s.key].push('');
      renderCfgList(s.key, s.list);
      const inputs = document.getElementById(s.list).querySelectorAll('input');
      if (inputs.length) inputs[inputs.length - 1].focus();
    });
  }
  document.getElementById('cfg-admin-password').addEventListener('input', () => { _pwEdited.admin_password = true; });
  document.getElementById('cfg-dynamic-password').addEventListener('input', () => { _pwEdited.dynamic_password = true; });
  // One save per opening, however often the button is pressed meanwhile.
  document.getElementById('cfg-salvar').addEventListener('click', dialogAction(overlay, async () => {
    await saveConfig();
    closeConfig();
    scheduleSave();
  }));
}
