// Shop and shift key forms of the page (keyForm) against the table the
// program's own folding is checked against (tests/data/shop-keys.json).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadPage } from './page-script.mjs';

const TABLE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'data', 'shop-keys.json');
const { cases } = JSON.parse(fs.readFileSync(TABLE, 'utf8'));
const page = loadPage();

test('keyForm writes shops and shifts as the program does', () => {
  assert.ok(cases.length > 0);
  for (const c of cases) {
    assert.strictEqual(page.fn.keyForm(c.text, true), c.shop, `shop ${JSON.stringify(c.text)}`);
    assert.strictEqual(page.fn.keyForm(c.text, false), c.shift, `shift ${JSON.stringify(c.text)}`);
  }
});
