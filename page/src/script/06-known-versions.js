// What this till knows of the hosted row its closing goes to: the versions of the closing it sent, tried to send or took from the server, compared by content, and how the send's question names a closing changed on the server since.

/* ------------------------------------------------------------------ *
 * Versions of the closing this till knows
 * ------------------------------------------------------------------ */

// How many versions the draft keeps: the one the server last held as far
// as this till knows, and the sends tried since (a send whose answer was
// lost may have been written). Dropping the oldest only ever makes the
// send ask once more.
const KNOWN_VERSIONS_KEPT = 8;

/* canonicalText(v): JSON text of a plain JSON value with every object's
** keys sorted, so that two encodings of one value give the same text. */
function canonicalText(v) {
  if (Array.isArray(v)) return '[' + v.map(canonicalText).join(',') + ']';
  if (v !== null && typeof v === 'object') {
    return '{' + Object.keys(v).sort().map(k => JSON.stringify(k) + ':' + canonicalText(v[k])).join(',') + '}';
  }
  return JSON.stringify(v);
}

/* contentText(v): a closing's content as the server keeps it, as canonical
** text: the JSON value v encodes (undefined members dropped, numbers that
** are not finite as null, as the send writes them), keys in order and
** numbers in one form whatever the storage did (jsonb sorts keys and keeps
** 1.50; both read back as the number 1.5). */
function contentText(v) {
  return canonicalText(JSON.parse(JSON.stringify(v)));
}

/* rowContent(row): the closing a hosted row holds, its dados as an object
** (a dados sent back as JSON text decoded); null when it has none. The
** row's own columns (id, uuid, time stamps) name the row, not the closing
** in it, and are left out. */
function rowContent(row) {
  let d = objectOf(row).dados;
  if (typeof d === 'string') {
    try { d = JSON.parse(d); } catch (e) { return null; }
  }
  return d !== null && typeof d === 'object' && !Array.isArray(d) ? d : null;
}

/* textList(v): the texts of a stored list; empty when v is no list. */
function textList(v) {
  return Array.isArray(v) ? v.filter(t => typeof t === 'string') : [];
}

/* knownVersions(): the versions the draft knows, as content texts. */
function knownVersions() {
  return textList(estado.versoes_conhecidas);
}

/* withLast(list, text): list with text as its last member (moved there
** when it was in it already), at most KNOWN_VERSIONS_KEPT long. */
function withLast(list, text) {
  return list.filter(v => v !== text).concat([text]).slice(-KNOWN_VERSIONS_KEPT);
}

/* rememberVersion(content, alone): the draft knows content (a closing
** record sent, or a hosted row's dados) as a version of its closing on the
** server; alone: it is the only one (the server is known to hold it), else
** it is added to those known. The uuid it names is one its closing has
** had. The draft is not stored here. */
function rememberVersion(content, alone) {
  estado.versoes_conhecidas = withLast(alone ? [] : knownVersions(), contentText(content));
  if (alone) delete estado.impressao_anterior;
  const uuid = closingUuidOf(content);
  if (uuid !== null) estado.uuids_conhecidos = withLast(textList(estado.uuids_conhecidos), uuid);
}

/* rememberTakenRow(row): the form has just taken a hosted row: its dados
** is the version the server holds. A row without dados leaves nothing to
** know (an empty list, not the absent one of an earlier version's draft):
** its next send asks. */
function rememberTakenRow(row) {
  const content = rowContent(row);
  if (content) rememberVersion(content, true);
  else estado.versoes_conhecidas = [];
}

/* forgetVersions(): the draft is no longer the closing it was: it knows
** no version of any closing on the server. */
function forgetVersions() {
  delete estado.versoes_conhecidas;
  delete estado.impressao_anterior;
  delete estado.uuids_conhecidos;
}

/* knowsServerVersion(row): whether the hosted row holds a version of the
** form's closing that this till sent, tried to send or took. A draft kept
** by an earlier version of the program knows only what it last sent, as
** that version marked it (its closing without uuid, local id and sync
** mark), which is compared the same way. */
function knowsServerVersion(row) {
  const content = rowContent(row);
  if (!content) return false;
  if (knownVersions().includes(contentText(content))) return true;
  const earlier = estado.impressao_anterior;
  if (typeof earlier !== 'string') return false;
  try {
    return contentText(JSON.parse(earlier)) === contentText(JSON.parse(closingFingerprint(content)));
  } catch (e) {
    return false;
  }
}

/* closingUuidOf(content): the uuid a closing's content names, or null. */
function closingUuidOf(content) {
  const u = objectOf(content).uuid;
  return typeof u === 'string' && u !== '' ? u : null;
}

/* isFormClosingChanged(row): whether a hosted row that this till does not
** know holds the form's own closing as changed since (another till's send
** of it, a correction made elsewhere): its dados names the draft's uuid or
** one that the closing had in what this till sent or took. */
function isFormClosingChanged(row) {
  const uuid = closingUuidOf(rowContent(row));
  return uuid !== null && (uuid === estado.uuid || textList(estado.uuids_conhecidos).includes(uuid));
}

/* localMinute(text): a stored instant as local day/month/year
** hours:minutes; null when the text names no instant. An instant without
** a zone is read as UTC, as the editor writes it. */
function localMinute(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?(Z|[+-]\d{2}(?::?\d{2})?)?$/i
    .exec(asText(text).trim());
  if (!m) return null;
  const [y, mo, d, h, mi] = m.slice(1, 6).map(Number);
  const s = Number(m[6] || 0);
  const ms = Number(((m[7] || '') + '000').slice(0, 3));
  let offset = 0;
  if (m[8] && m[8].toUpperCase() !== 'Z') {
    const zone = m[8].replace(':', '');
    offset = (zone[0] === '-' ? -1 : 1) * (Number(zone.slice(1, 3)) * 60 + Number(zone.slice(3, 5) || 0));
  }
  if (mo < 1 || mo > 12 || h > 23 || mi > 59 || s > 59 || new Date(Date.UTC(y, mo - 1, d)).getUTCDate() !== d) return null;
  const t = new Date(Date.UTC(y, mo - 1, d, h, mi, s, ms) - offset * 60000);
  const two = n => String(n).padStart(2, '0');
  return two(t.getDate()) + '/' + two(t.getMonth() + 1) + '/' + String(t.getFullYear()).padStart(4, '0') + ' ' +
    two(t.getHours()) + ':' + two(t.getMinutes());
}

/* serverChangeLines(row): what the send's question adds about a hosted
** row that holds the form's closing as changed elsewhere since: that it
** changed and, for a row a correction wrote, who corrected it and when
** (local time); empty for any other row. */
function serverChangeLines(row) {
  if (!isFormClosingChanged(row)) return [];
  const lines = ['Este fechamento foi alterado no servidor depois do último envio deste caixa.'];
  const r = objectOf(row);
  const when = localMinute(r.edited_at);
  if (asText(r.edited_by) !== '' && when !== null) lines.push('Corrigido por ' + asText(r.edited_by) + ' em ' + when + '.');
  return lines;
}
