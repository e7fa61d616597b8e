// Money and time text: typed amounts read, Brazilian number text, rounding to cents, field helpers.
'use strict';

/* ------------------------------------------------------------------ *
 * Money and time text
 * ------------------------------------------------------------------ */

// Longest prefix of a text that reads as a decimal number (after leading
// blanks): sign, digits with at most one point, optional exponent.
const LEADING_NUMBER = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)/;

/* asText(v): v as text: empty text for null or undefined, and for a value
** that cannot be made text (an object whose toString is no function, as a
** stored draft may hold), so that such a value reads as empty text instead
** of breaking every later use. */
function asText(v) {
  if (typeof v === 'string') return v;
  if (v == null) return '';
  try {
    return String(v);
  } catch (e) {
    return '';
  }
}

/* leadingNumber(s): the decimal number at the start of text s, or NaN when
** s starts with none. */
function leadingNumber(s) {
  const m = LEADING_NUMBER.exec(asText(s));
  return m ? Number(m[1]) : NaN;
}

/* parseNum(v): the amount in v (a number, or typed money text in Brazilian
** or plain form); 0 for anything unreadable, never NaN. */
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

/* roundedDigits(x, maxDec): the finite, non-negative number x rounded to
** at most maxDec decimals, halves away from zero on its shortest decimal
** form (so 0.005 and 2.675 round up, as their text says), as {int, frac}
** digit texts. */
function roundedDigits(x, maxDec) {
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

/* roundCents(d): d rounded to whole cents, halves away from zero on its
** shortest decimal form; -0 comes back as 0, a value that is not a finite
** number unchanged. Every band, status mark and colour of a difference is
** decided on this, so that the residues of double sums (5.7e-14 for a
** balanced closing) count as the zero they are. */
function roundCents(d) {
  if (typeof d !== 'number' || !Number.isFinite(d)) return d;
  const { int, frac } = roundedDigits(Math.abs(d), 2);
  const n = Number(int + '.' + (frac || '0'));
  if (n === 0) return 0;
  return d < 0 ? -n : n;
}

/* fmtCents(d): display text of a difference, written from its whole cents
** as its band is decided on them, so that a residue never reads R$ -0,00. */
function fmtCents(d) {
  return fmt(roundCents(d));
}

/* brNumber(x, minDec, maxDec): x in the Brazilian number form (decimal
** comma, point between thousands), rounded to at most maxDec decimals with
** halves away from zero on its shortest decimal form, trailing zeros kept
** down to minDec decimals. */
function brNumber(x, minDec, maxDec) {
  const negative = x < 0 || Object.is(x, -0);
  if (!Number.isFinite(x)) return (negative ? '-' : '') + '∞';
  let { int, frac } = roundedDigits(Math.abs(x), maxDec);
  while (frac.length > minDec && frac.endsWith('0')) frac = frac.slice(0, -1);
  while (frac.length < minDec) frac += '0';
  int = int.replace(/^0+(?=\d)/, '');
  const grouped = int.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  return (negative ? '-' : '') + grouped + (frac ? ',' + frac : '');
}

/* fmt(v): display text "R$ " + the Brazilian number with two or three
** decimals; v is a number, or text read by its leading number (else 0). */
function fmt(v) {
  let n = typeof v === 'number' ? v : leadingNumber(v);
  if (Number.isNaN(n)) n = 0;
  return 'R$ ' + brNumber(n, 2, 3);
}

/* fmtNum(v): field text, the Brazilian number with exactly two decimals and
** no prefix; text goes through parseNum; empty text for a NaN number. */
function fmtNum(v) {
  const n = typeof v === 'number' ? v : parseNum(v);
  if (Number.isNaN(n)) return '';
  return brNumber(n, 2, 2);
}

/* fmtMoneyInput(el): on leaving the sales field, show a positive amount in
** field text; leave anything else as typed. */
function fmtMoneyInput(el) {
  const n = parseNum(el.value);
  if (n > 0) el.value = fmtNum(n);
}

/* unfmtMoneyInput(el): on entering the sales field, show a positive amount
** as plain text for editing (decimal comma, no grouping). */
function unfmtMoneyInput(el) {
  const n = parseNum(el.value);
  if (n > 0) el.value = String(n).replace('.', ',');
}

/* fmtTime(v): the time mask of a withdrawal cell: at most four digits, a
** colon after the second when there are more than two. */
function fmtTime(v) {
  const d = asText(v).replace(/[^0-9]/g, '').slice(0, 4);
  return d.length <= 2 ? d : d.slice(0, 2) + ':' + d.slice(2);
}

/* val(id): the value of element id, or empty text when it does not exist. */
function val(id) {
  const el = document.getElementById(id);
  return el ? el.value : '';
}

/* setVal(id, v): set the value of element id (numbers as plain decimal text);
** nothing when it does not exist. */
function setVal(id, v) {
  const el = document.getElementById(id);
  if (el) el.value = v;
}

/* setText(id, t): set the plain text of element id; nothing when it does
** not exist. */
function setText(id, t) {
  const el = document.getElementById(id);
  if (el) el.textContent = t;
}
