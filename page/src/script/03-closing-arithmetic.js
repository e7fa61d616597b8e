// Closing arithmetic: list and card totals, system total, counted box, difference and its bands.

/* ------------------------------------------------------------------ *
 * Closing arithmetic
 * ------------------------------------------------------------------ */

/* listSum(list, key): the rows' amounts added in list order from 0. */
function listSum(list, key) {
  let sum = 0;
  if (!Array.isArray(list)) return sum;
  for (const row of list) sum += draftAmount(row && row[key]);
  return sum;
}

/* cardSum(list): the card rows' amounts added in list order from 0. */
function cardSum(list) {
  let sum = 0;
  if (!Array.isArray(list)) return sum;
  for (const row of list) sum += draftAmount(row && row.valor);
  return sum;
}

/* closingSums(): every list and card total of the draft, unrounded. */
function closingSums() {
  const c = estado.cartoes || {};
  return {
    S: listSum(estado.sangrias, 'retirada'),
    D: listSum(estado.despesas, 'valor'),
    P: listSum(estado.pixcnpj, 'valor'),
    V: listSum(estado.vales, 'valor'),
    R: listSum(estado.receber, 'valor'),
    C: listSum(estado.cancelamentos, 'valor'),
    Cc: cardSum(c.credito),
    Cd: cardSum(c.debito),
    Ca: cardSum(c.alimentacao),
    Cp: cardSum(c.pix),
  };
}

// The difference bands, tested in order on the difference rounded to cents.
const BANDS = [
  { test: d => d === 0, cls: 'zero', text: '✓ OK', bg: '#e8f5e9', color: '#2e7d32' },
  { test: d => d < 0 && d >= -5, cls: 'neg', text: '✓ OK', bg: '#e8f5e9', color: '#2e7d32' },
  { test: d => d > 0 && d <= 3, cls: 'zero', text: '✓ OK', bg: '#e8f5e9', color: '#2e7d32' },
  { test: d => d > 3, cls: 'pos', text: '⚠ SOBRANDO', bg: '#fff3e0', color: '#e65100' },
  { test: () => true, cls: 'neg', text: '⚠ FALTANDO', bg: '#ffebee', color: '#c0272d' },
];

/* differenceBand(d): the band that a difference falls in, once rounded to
** whole cents. */
function differenceBand(d) {
  const cents = roundCents(d);
  return BANDS.find(b => b.test(cents));
}

/* countedBox(t): the counted box of the sums t as the form fills it in and
** the closing record reads it back: cash the withdrawals, cards the card
** total, receivables the receivables, each rounded to cents when above 0,
** else 0; total their sum. */
function countedBox(t) {
  const shown = n => parseNum(positiveField(n));
  const dinheiro = shown(t.S);
  const cartoes = shown(t.Cc + t.Cd + t.Ca + t.Cp);
  const receber = shown(t.R);
  return { dinheiro, cartoes, receber, total: dinheiro + cartoes + receber };
}

/* updateTotals(): recompute every figure of the form from the draft and the
** typed float and expected balance; writes to the screen only. */
function updateTotals() {
  const t = closingSums();
  setText('total-sangrias', fmt(t.S));
  setText('total-despesas', fmt(t.D));
  setText('total-pix', fmt(t.P));
  setText('total-vales', fmt(t.V));
  setText('total-receber', fmt(t.R));
  setText('total-cancelamentos', fmt(t.C));

  setText('total-cartao-credito', fmt(t.Cc));
  setText('total-cartao-debito', fmt(t.Cd));
  setText('total-cartao-alimentacao', fmt(t.Ca));
  setText('total-cartao-pix', fmt(t.Cp));
  const K = t.Cc + t.Cd + t.Ca + t.Cp;
  setText('soma-cartoes', fmt(K));

  setVal('sys-credito', positiveField(t.Cc));
  setVal('sys-debito', positiveField(t.Cd));
  setVal('sys-alimentacao', positiveField(t.Ca));
  setVal('sys-pix', positiveField(t.Cp));
  setVal('sys-pixcnpj', positiveField(t.P));
  setVal('sys-vales', positiveField(t.V));
  setVal('sys-receber', positiveField(t.R));

  const T = parseNum(val('sys-troco'));
  const sysTotal = T + t.Cc + t.Cd + t.Ca + t.V + t.R + t.Cp + t.P;
  setText('sys-total', fmt(sysTotal));

  setVal('f-fech-dinheiro', positiveField(t.S));
  setVal('f-fech-cartoes', positiveField(K));
  setVal('f-fech-receber', positiveField(t.R));
  setText('fech-total', fmt(t.S + K + t.R));

  const E = parseNum(val('f-saldo-esperado'));
  const diff = sysTotal - E - t.C;
  const band = differenceBand(diff);
  const difEl = document.getElementById('diferenca');
  if (difEl) {
    difEl.textContent = fmtCents(diff);
    difEl.className = 'dif-value ' + band.cls;
  }
  const badge = document.getElementById('dif-badge');
  if (badge) {
    badge.textContent = band.text;
    badge.style.background = band.bg;
    badge.style.color = band.color;
    badge.style.display = 'inline';
  }
}

/* syncHeader(): the header shows shop _ date _op of the draft. */
function syncHeader() {
  setText('fechamento-id', estado.loja + '_' + estado.data + '_op');
}

/* normaliseAmountField(el): rewrite an amount field in field text (empty for
** 0); answers false when its trimmed text was empty. */
function normaliseAmountField(el) {
  if (el.value.trim() === '') {
    el.value = '';
    return false;
  }
  el.value = fieldMoney(parseNum(el.value));
  return true;
}

/* attachAmountHandlers(): input, Enter and leave handlers of the float, the
** system rows, the counted box and the expected balance. */
function attachAmountHandlers() {
  const recomputeAndSave = () => { updateTotals(); scheduleSave(); };
  for (const id of ['sys-troco', 'sys-credito', 'sys-debito', 'sys-alimentacao', 'sys-vales', 'sys-receber', 'sys-pix']) {
    const el = document.getElementById(id);
    el.addEventListener('input', recomputeAndSave);
    el.addEventListener('keydown', ev => {
      if (ev.key !== 'Enter') return;
      ev.preventDefault();
      if (normaliseAmountField(el)) recomputeAndSave();
    });
    el.addEventListener('blur', () => { if (normaliseAmountField(el)) recomputeAndSave(); });
  }
  for (const id of ['f-fech-dinheiro', 'f-fech-cartoes', 'f-fech-receber', 'f-saldo-esperado']) {
    const el = document.getElementById(id);
    el.addEventListener('input', recomputeAndSave);
    el.addEventListener('blur', () => { if (normaliseAmountField(el)) recomputeAndSave(); });
  }
}
