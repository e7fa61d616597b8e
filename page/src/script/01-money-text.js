// Money text: every reader of an amount and every writer of one, with the rounding rule each writes by.

/* ------------------------------------------------------------------ *
 * Money text
 *
 * Amounts are double-precision reais, summed unrounded; rounding happens
 * only in the text shown. Two rounding rules are used on the page, and
 * each writer below says which:
 *
 *   shortest decimal, half away from zero (roundShortestDecimal): the
 *     number's shortest decimal text rounded as written, so 0.005, 1.005
 *     and 2.675 round up. The web view's pt-BR number formatting; used by
 *     the form's totals and fields, the send summary and the editor (fmt,
 *     fmtNum and the writers built on them), and by roundCents, on which
 *     every band, status mark and colour of a difference is decided.
 *
 *   binary value, exact tie away from zero (roundBinaryValue2): the exact
 *     double value to the nearest hundredth, as toFixed does, so 1.005
 *     (1.00499999...) gives 1,00 and 0.125 (exact) gives 0,13. Used by
 *     the printable documents and the preview, the history list and the
 *     record report (printNumber and the writers built on it).
 *
 * The paper receipt is written by the printer plug-in, on the exact
 * binary value with an exact tie to the even digit: it agrees with the
 * printable documents except on exact ties, so 0.125 is R$ 0,12 on paper
 * and R$ 0,13 in the preview.
 *
 * Readers differ in what they take as an amount, as their sources do:
 * typed text in the Brazilian form (parseNum), hosted and printable
 * records' numbers and decimal-point texts (the others).
 * ------------------------------------------------------------------ */

/* ---- Readers ---- */

// Longest prefix of a text that reads as a decimal number (after leading
// blanks): sign, digits with at most one point, optional exponent.
const LEADING_NUMBER = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)/;

// A numeric text in decimal-point form, as the hosted database gives amounts.
const PLAIN_NUMBER = /^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?\s*$/;

/* leadingNumber(s): the decimal number at the start of text s, or NaN when
** s starts with none ("Infinity" is none). */
function leadingNumber(s) {
  const m = LEADING_NUMBER.exec(asText(s));
  return m ? Number(m[1]) : NaN;
}

/* parseNum(v): the amount in v (a number, or typed money text in Brazilian
** or plain form: a point without a comma after it groups thousands); 0 for
** anything unreadable, never NaN. Every typed amount is read by it. */
function parseNum(v) {
  if (typeof v === 'number') return Number.isNaN(v) ? 0 : v;
  let s = asText(v || '0').trim();
  s = s.replace(/^R\$\s*/, '');
  if (s === '') return 0;
  const lastComma = s.lastIndexOf(',');
  const lastPoint = s.lastIndexOf('.');
  let n;
  if (lastComma >= 0 && lastComma > lastPoint) {
    const intPart = s.slice(0, lastComma).replace(/[.,]/g, '');
    const decPart = s.slice(lastComma + 1);
    n = leadingNumber(intPart + '.' + decPart);
  } else {
    n = leadingNumber(s.replace(/[.,]/g, ''));
  }
  return n || 0;
}

/* draftAmount(v): an amount of the draft (a row's, a card payment's or a
** stored field's) as parseNum reads it, -0 read as 0. */
function draftAmount(v) {
  return parseNum(v) || 0;
}

/* readAmount(v): a hosted value as a number, for the history list and the
** record report: a number as it is, any other value by the decimal number
** at the start of its text; 0 when it has none (missing, null, empty or
** unreadable). */
function readAmount(v) {
  if (typeof v === 'number') return Number.isNaN(v) ? 0 : v;
  if (v == null || v === '') return 0;
  const n = leadingNumber(String(v));
  return Number.isNaN(n) ? 0 : n;
}

/* floatOf(v): a number as it is, any other value by the web view's float
** reading of its text ("Infinity" included); NaN when it starts with no
** number. The base of the printable records' readers below. */
function floatOf(v) {
  return typeof v === 'number' ? v : parseFloat(v);
}

/* printAmount(v): an amount of a printable record as a number: numbers as
** they are (NaN included), missing, null or empty 0, any other value by
** floatOf. */
function printAmount(v) {
  return v == null || v === '' ? 0 : floatOf(v);
}

/* storedAmount(v): an amount of a hosted record for its print: 0 when
** missing, null, false, 0 or empty, any other value by floatOf. */
function storedAmount(v) {
  return !v ? 0 : floatOf(v);
}

/* storedCardAmount(v): the valor of a hosted record's card payment object
** for its print: 0 when missing or null, any other value (empty text
** included, NaN) by floatOf. */
function storedCardAmount(v) {
  return v == null ? 0 : floatOf(v);
}

/* plainNumber(v): a record value as a plain number, for the editor: a
** number, or a numeric text in decimal-point form; NaN for anything else. */
function plainNumber(v) {
  if (typeof v === 'number') return v;
  if (typeof v === 'string' && PLAIN_NUMBER.test(v)) return Number(v);
  return NaN;
}

/* recordNum(v): a record amount for the main form's draft: numbers and
** decimal-point texts as they read, any other text through parseNum. */
function recordNum(v) {
  const n = plainNumber(v);
  return Number.isNaN(n) ? parseNum(v) : n;
}

/* ---- Rounding rules ---- */

/* plainDigits(x): the shortest decimal form of the finite, non-negative
** number x as {int, frac} digit texts, without exponent. */
function plainDigits(x) {
  const s = String(x);
  const e = s.indexOf('e');
  if (e < 0) {
    const p = s.indexOf('.');
    return p < 0 ? { int: s, frac: '' } : { int: s.slice(0, p), frac: s.slice(p + 1) };
  }
  const mant = s.slice(0, e).replace('.', '');
  const pointAt = (s.indexOf('.') < 0 || s.indexOf('.') > e ? e : s.indexOf('.')) + Number(s.slice(e + 1));
  if (pointAt <= 0) return { int: '0', frac: '0'.repeat(-pointAt) + mant };
  if (pointAt >= mant.length) return { int: mant + '0'.repeat(pointAt - mant.length), frac: '' };
  return { int: mant.slice(0, pointAt), frac: mant.slice(pointAt) };
}

/* addOne(digits): the digit text plus one, e.g. "0999" -> "1000". */
function addOne(digits) {
  const a = digits.split('');
  let i = a.length - 1;
  while (i >= 0) {
    if (a[i] === '9') { a[i] = '0'; i--; } else { a[i] = String(Number(a[i]) + 1); break; }
  }
  return (i < 0 ? '1' : '') + a.join('');
}

/* roundShortestDecimal(x, maxDec): the finite, non-negative number x
** rounded to at most maxDec decimals, halves away from zero on its
** shortest decimal form (so 0.005 and 2.675 round up, as their text says),
** as {int, frac} digit texts. */
function roundShortestDecimal(x, maxDec) {
  let { int, frac } = plainDigits(x);
  if (frac.length > maxDec) {
    const roundUp = frac.charCodeAt(maxDec) >= 53; // '5'
    frac = frac.slice(0, maxDec);
    if (roundUp) {
      const bumped = addOne(int + frac);
      int = bumped.slice(0, bumped.length - maxDec) || '0';
      frac = bumped.slice(bumped.length - maxDec);
    }
  }
  return { int, frac };
}

/* roundBinaryValue2(n): the finite number n with exactly two decimals and
** a decimal comma, no grouping, rounded on its exact binary value with an
** exact tie away from zero (toFixed). */
function roundBinaryValue2(n) {
  return n.toFixed(2).replace('.', ',');
}

/* roundCents(d): d rounded to whole cents by roundShortestDecimal; -0 comes
** back as 0, a value that is not a finite number unchanged. Every band,
** status mark and colour of a difference is decided on this, so that the
** residues of double sums (5.7e-14 for a balanced closing) count as the
** zero they are. */
function roundCents(d) {
  if (typeof d !== 'number' || !Number.isFinite(d)) return d;
  const { int, frac } = roundShortestDecimal(Math.abs(d), 2);
  const n = Number(int + '.' + (frac || '0'));
  if (n === 0) return 0;
  return d < 0 ? -n : n;
}

/* ---- Writers by the shortest decimal: the form, the summary, the editor ---- */

/* brNumber(x, minDec, maxDec): x in the Brazilian number form (decimal
** comma, point between thousands), rounded to at most maxDec decimals by
** roundShortestDecimal, trailing zeros kept down to minDec decimals. */
function brNumber(x, minDec, maxDec) {
  const negative = x < 0 || Object.is(x, -0);
  if (!Number.isFinite(x)) return (negative ? '-' : '') + '∞';
  let { int, frac } = roundShortestDecimal(Math.abs(x), maxDec);
  while (frac.length > minDec && frac.endsWith('0')) frac = frac.slice(0, -1);
  while (frac.length < minDec) frac += '0';
  int = int.replace(/^0+(?=\d)/, '');
  const grouped = int.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  return (negative ? '-' : '') + grouped + (frac ? ',' + frac : '');
}

/* fmt(v): display text "R$ " + the Brazilian number with two or three
** decimals; v is a number, or text read by its leading number (else 0).
** The form's totals, the send summary and the editor's money. */
function fmt(v) {
  let n = typeof v === 'number' ? v : leadingNumber(v);
  if (Number.isNaN(n)) n = 0;
  return 'R$ ' + brNumber(n, 2, 3);
}

/* fmtCents(d): display text of a difference, written from its whole cents
** as its band is decided on them, so that a residue never reads R$ -0,00.
** The form's and the send summary's difference. */
function fmtCents(d) {
  return fmt(roundCents(d));
}

/* fmtNum(v): field text, the Brazilian number with exactly two decimals and
** no prefix; text goes through parseNum; empty text for a NaN number. */
function fmtNum(v) {
  const n = typeof v === 'number' ? v : parseNum(v);
  if (Number.isNaN(n)) return '';
  return brNumber(n, 2, 2);
}

/* fieldMoney(n): an amount for an input: field text, or empty for 0. */
function fieldMoney(n) {
  return n ? fmtNum(n) : '';
}

/* positiveField(n): field text of n, or empty text unless n > 0; the
** form's computed fields. */
function positiveField(n) {
  return n > 0 ? fmtNum(n) : '';
}

/* editingText(n): an amount as plain text for editing in a field: its
** shortest decimal text with a decimal comma, no grouping, no rounding;
** parseNum reads it back as n. */
function editingText(n) {
  return String(n).replace('.', ',');
}

/* builtMoney(n): editor money text of a value as the dialog is built:
** empty when it is not a number. */
function builtMoney(n) {
  return typeof n === 'number' && !Number.isNaN(n) ? fmt(n) : '';
}

/* dashMoney(n): editor money text after a recalculation: "—" for zero and
** below. */
function dashMoney(n) {
  return n > 0 ? fmt(n) : '—';
}

/* editorBalanceText(n): the editor's cash balance: R$ 0,00 for zero and
** below. */
function editorBalanceText(n) {
  return n > 0 ? fmt(n) : 'R$ 0,00';
}

/* editorDiffText(d): the editor's difference, from its whole cents:
** "-R$ " and the magnitude when short, R$ 0,00 for none. */
function editorDiffText(d) {
  const cents = roundCents(d);
  return cents === 0 ? 'R$ 0,00' : cents < 0 ? '-R$ ' + brNumber(-cents, 2, 3) : fmt(cents);
}

/* ---- Writers by the binary value: printable documents, history, report ---- */

/* printNumber(n): n with exactly two decimals and a decimal comma, no
** grouping, by roundBinaryValue2; 0,00 for 0 or NaN, the number's own
** text for an infinity or a magnitude of 1e21 and above. */
function printNumber(n) {
  if (!n) return '0,00';
  if (!Number.isFinite(n) || Math.abs(n) >= 1e21) return String(n);
  return roundBinaryValue2(n);
}

/* printMoney(v): the printable documents' money text, "R$ " and
** printNumber of printAmount. */
function printMoney(v) {
  return 'R$ ' + printNumber(printAmount(v));
}

/* diffText(d): the difference as printed, from its whole cents: "+R$ x"
** when they are 0 or more, else "-R$ |x|". */
function diffText(d) {
  const cents = roundCents(d);
  return cents >= 0 ? '+' + printMoney(cents) : '-R$ ' + printNumber(Math.abs(cents));
}

/* cardCellText(n): a cell of the receipt's card table: printNumber of a
** positive amount, else "-". */
function cardCellText(n) {
  return n > 0 ? printNumber(n) : '-';
}

/* money2(n): "R$ " and n with exactly two decimals, decimal comma, no
** grouping; a value that is not a finite number shows as R$ 0,00. The
** history list and the record report. */
function money2(n) {
  return 'R$ ' + printNumber(Number.isFinite(n) ? n : 0);
}

/* abs2(n): |n| by roundBinaryValue2, for the history list's status. */
function abs2(n) {
  return roundBinaryValue2(Math.abs(n));
}

/* reportDiffText(d): the record report's difference, from its whole
** cents: money2 of their magnitude, then "(+)" for 0 or more, else
** "(-)". */
function reportDiffText(d) {
  const cents = roundCents(d);
  return money2(Math.abs(cents)) + ' ' + (cents >= 0 ? '(+)' : '(-)');
}
