// Page settings: the suggestion lists and the administrator passwords,
// kept in the page's storage across a restart of the program.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { App, KEY, makeTempDir, pressKeys, removeDir, waitFor } from './page-app.mjs';

let app, dir;
before(async () => { dir = makeTempDir('page-settings-'); app = await new App(dir).start(); });
after(async () => { await app?.stop(); removeDir(dir); });

const options = id => app.exec(`const dl = document.getElementById(arguments[0]);
  return dl ? Array.from(dl.options).map(o => o.value) : null;`, id);
const storedCfg = () => app.exec(`const t = localStorage.getItem('sm_cfg'); return t && JSON.parse(t);`);
const check = (key, entry) => app.execAsync(`const done = arguments[arguments.length - 1];
  checkPassword(config[arguments[0]], arguments[1]).then(done, e => done('error: ' + e));`, key, entry);

// Saves the dialog and waits until it has closed (hashing takes a moment).
async function saveDialog() {
  await app.click('#cfg-salvar');
  await waitFor(() => app.exec(`return !document.getElementById('modal-config').classList.contains('open');`),
    'the dialog to close', 20000);
}

describe('page settings', () => {
  test('first start: default suggestions, sorted by pt-BR collation', async () => {
    assert.equal(await storedCfg(), null);
    assert.deepEqual(await options('dl-despesa'), ['Água', 'Energia', 'Insumos', 'Limpeza', 'Manutenção']);
    assert.equal((await options('dl-operadores')).length, 3);
    assert.equal((await options('dl-gerente')).length, 3);
    assert.deepEqual(await options('dl-vales'), []);
    assert.equal(await app.exec(`return document.getElementById('f-operador').getAttribute('list');`), 'dl-operadores');
  });

  test('lists and passwords survive a restart; passwords only as salted records', async () => {
    await app.click('#btn-config');
    // Expenses: remove all five, then add Gás twice and gás once.
    for (let i = 0; i < 5; i++) await app.click('#cfg-despesas-list .cfg-item .btn-rm');
    for (const item of ['Gás', 'Gás', 'gás']) {
      await app.click('#cfg-add-despesa');
      await app.typeActive(item);
    }
    await app.click('#cfg-add-vales');
    await app.typeActive('Zeca <i>');
    await app.click('#cfg-admin-password');
    await app.typeActive('  s3nha  ');
    await app.click('#cfg-dynamic-password');
    await app.typeActive('x');
    await app.typeActive('\uE003');  // typed, then deleted again: removes it
    await app.click('#cfg-daily-code');
    // A manager typed in the form joins the suggestions at this save.
    await app.exec(`estado.sangrias[0].gerente = 'Beto';`);
    await saveDialog();
    assert.deepEqual(await options('dl-despesa'), ['gás', 'Gás']);
    assert.deepEqual(await options('dl-vales'), ['Zeca <i>']);
    assert.ok((await options('dl-gerente')).includes('Beto'));
    const cfg = await storedCfg();
    assert.deepEqual(cfg.despesas, ['Gás', 'Gás', 'gás']);
    assert.equal(cfg.daily_code_enabled, true);
    assert.ok(!cfg.gerentes.includes('Beto'), 'merged names reach storage with the next save');
    assert.ok(!('dynamic_password' in cfg));
    const rec = cfg.admin_password;
    assert.deepEqual(Object.keys(rec).sort(), ['algorithm', 'digest', 'iterations', 'salt']);
    assert.equal(rec.algorithm, 'PBKDF2-SHA-256');
    assert.ok(rec.iterations >= 100000);
    assert.equal(Buffer.from(rec.salt, 'base64').length, 16);
    assert.equal(Buffer.from(rec.digest, 'base64').length, 32);
    assert.ok(!JSON.stringify(cfg).includes('s3nha'), 'no password in clear');

    // Reopening shows empty password fields; saving untouched keeps the
    // record, and now stores the merged manager name.
    await app.click('#btn-config');
    assert.deepEqual(await app.exec(`return [val('cfg-admin-password'), val('cfg-dynamic-password'),
      document.getElementById('cfg-daily-code').checked];`), ['', '', true]);
    await saveDialog();
    assert.deepEqual((await storedCfg()).admin_password, rec);
    assert.ok((await storedCfg()).gerentes.includes('Beto'));

    await app.restart();
    assert.deepEqual(await options('dl-despesa'), ['gás', 'Gás']);
    assert.deepEqual(await options('dl-vales'), ['Zeca <i>']);
    assert.ok((await options('dl-gerente')).includes('Beto'));
    assert.equal(await app.exec(`return document.querySelector('#dl-vales option').textContent;`), '',
      'items are values, never markup');
    assert.equal(await app.exec(`return config.daily_code_enabled;`), true);
    assert.equal(await check('admin_password', 's3nha'), true);
    assert.equal(await check('admin_password', '  s3nha  '), false);
    assert.equal(await check('admin_password', ''), false);
    assert.equal(await check('dynamic_password', 'x'), false);
  });

  test('a password found in clear is replaced by its record at the next save; new salt per value', async () => {
    await app.exec(`localStorage.setItem('sm_cfg', JSON.stringify({despesas: ['Gás'], admin_password: 'velha',
      dynamic_password: 'outra', admin_user: 'gerente1', operadores: 'not a list'})); loadConfig(); buildDatalists();`);
    assert.deepEqual(await options('dl-despesa'), ['Gás']);
    assert.equal((await options('dl-operadores')).length, 3, 'a list key without a list keeps its default');
    assert.equal(await check('admin_password', 'velha'), true, 'clear text still matches before the save');
    await app.click('#btn-config');
    await app.click('#cfg-dynamic-password');
    await app.typeActive('velha');
    await saveDialog();
    const cfg = await storedCfg();
    assert.equal(typeof cfg.admin_password, 'object');
    assert.equal(cfg.admin_user, 'gerente1', 'unknown keys are kept');
    assert.notEqual(cfg.admin_password.salt, cfg.dynamic_password.salt);
    assert.notEqual(cfg.admin_password.digest, cfg.dynamic_password.digest);
    assert.ok(!JSON.stringify(cfg).includes('velha') && !JSON.stringify(cfg).includes('outra'));
    assert.equal(await check('admin_password', 'velha'), true);
    assert.equal(await check('dynamic_password', 'velha'), true);
    assert.equal(await check('dynamic_password', 'outra'), false);
  });

  test('closing with ✕ keeps list edits in memory without storing them', async () => {
    const before = await storedCfg();
    await app.click('#btn-config');
    await app.click('#cfg-despesas-list .cfg-item .btn-rm');
    await app.click('#modal-close');
    assert.deepEqual(await storedCfg(), before);
    assert.deepEqual(await app.exec(`return config.despesas;`), before.despesas.slice(1));
    assert.deepEqual(await options('dl-despesa'), ['gás', 'Gás'].filter(x => before.despesas.includes(x)));
  });
});

describe('removing a list item keeps the focus in the dialog', () => {
  // [which item, list key, its container, its add button, the items, the
  // place removed, the item whose ✕ then has the focus (none: the add button)]
  const CASES = [
    ['the first item', 'operadores', 'cfg-operadores-list', 'cfg-add-operador', ['Ana', 'Bia', 'Cris'], 0, 'Bia'],
    ['a middle item', 'gerentes', 'cfg-gerentes-list', 'cfg-add-gerente', ['Ana', 'Bia', 'Cris'], 1, 'Cris'],
    ['the last item', 'despesas', 'cfg-despesas-list', 'cfg-add-despesa', ['Ana', 'Bia', 'Cris'], 2, 'Bia'],
    ['the only item', 'vales_nomes', 'cfg-vales-list', 'cfg-add-vales', ['Ana'], 0, null],
  ];
  // How the ✕ is pressed: a key on it once Tab has brought the focus there,
  // or a click.
  const onKey = key => async css => {
    await app.exec(`document.querySelector(arguments[0]).focus();`, css);
    await pressKeys(app.h, [key]);
  };
  const HOW = { Enter: onKey(KEY.ENTER), Space: onKey(' '), 'the mouse': css => app.click(css) };
  // Where the focus is: the list and item of a remove button, else the id.
  const focus = () => app.exec(`const a = document.activeElement;
    if (a && a.classList.contains('btn-rm')) return { list: a.closest('[id]').id, item: a.previousElementSibling.value };
    return { id: a ? a.id || a.tagName : null };`);
  const items = key => app.exec(`return config[arguments[0]];`, key);

  for (const [what, key, list, add, start, place, next] of CASES) {
    for (const [how, pressRm] of Object.entries(HOW)) {
      test(`${what} removed by ${how}: the focus goes to ${next ? 'the ✕ of ' + next : 'the add button'}`, async () => {
        await app.exec(`config[arguments[0]] = arguments[1]; openConfig();`, key, start);
        await pressRm(`#${list} .cfg-item:nth-child(${place + 1}) .btn-rm`);
        const left = start.filter((_, i) => i !== place);
        await waitFor(async () => (await items(key)).length === left.length, 'the item to go');
        assert.deepEqual(await items(key), left);
        assert.deepEqual(await focus(), next ? { list, item: next } : { id: add });
        // A further Enter acts where the focus went: that item goes too,
        // or an empty item is added.
        await pressKeys(app.h, [KEY.ENTER]);
        const after = next ? left.filter(item => item !== next) : [''];
        await waitFor(async () => JSON.stringify(await items(key)) === JSON.stringify(after), 'the further Enter to act');
        assert.equal(await app.exec(`return document.getElementById('modal-config').classList.contains('open');`), true);
        await app.exec(`closeConfig();`);
      });
    }
  }
});
