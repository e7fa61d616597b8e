// What this till knows of the hosted row its closing goes to: the versions of the closing it sent, tried to send or took from the server, compared by content, and how the send's question names a closing changed on the server since.

/* ------------------------------------------------------------------ *
 * Versions of the closing this till knows
 * ------------------------------------------------------------------ */

// The draft keeps, as content texts, the version the server last confirmed
// holding (versao_confirmada: the last completed send, or the row taken
// into the form) and the sends tried since (versoes_conhecidas: a send
// whose answer was lost may have been written). The confirmed version is
// kept however many tries follow; of the tries, at most this many, and
// dropping the oldest only ever makes the send ask once more.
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

/* knownVersions(): the versions the draft knows, as content texts: the
** one the server last confirmed, then the tries since. */
function knownVersions() {
  const confirmed = estado.versao_confirmada;
  return (typeof confirmed === 'string' ? [confirmed] : []).concat(textList(estado.versoes_conhecidas));
}

/* withLast(list, text): list with text as its last member (moved there
** when it was in it already), at most KNOWN_VERSIONS_KEPT long. */
function withLast(list, text) {
  return list.filter(v => v !== text).concat([text]).slice(-KNOWN_VERSIONS_KEPT);
}

/* rememberVersion(content, confirmed): the draft knows content (a closing
** record sent, or a hosted row's dados) as a version of its closing on the
** server; confirmed: the server is known to hold it, so it is the version
** confirmed and the tries before it go; else it is one more try. The uuid
** it names is one its closing has had. The draft is not stored here. */
function rememberVersion(content, confirmed) {
  const text = contentText(content);
  if (confirmed) {
    estado.versao_confirmada = text;
    estado.versoes_conhecidas = [];
    delete estado.impressao_anterior;
  } else {
    // null: none confirmed, which tells this draft from one kept by the
    // version before (restoreKnownVersions).
    if (typeof estado.versao_confirmada !== 'string') estado.versao_confirmada = null;
    estado.versoes_conhecidas = withLast(textList(estado.versoes_conhecidas), text);
  }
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
  else {
    estado.versao_confirmada = null;
    estado.versoes_conhecidas = [];
  }
}

/* forgetVersions(): the draft is no longer the closing it was: it knows
** no version of any closing on the server. */
function forgetVersions() {
  delete estado.versao_confirmada;
  delete estado.versoes_conhecidas;
  delete estado.impressao_anterior;
  delete estado.uuids_conhecidos;
}

/* restoreKnownVersions(stored, restored): what a stored draft knew of the
** hosted row, into the draft being restored. This version writes
** versao_confirmada (null for none) beside every list of tries. A draft
** kept by the version before has the one list, the confirmed version first
** until eight tries pushed it out: its first member stays known as the
** confirmed one (at worst it is a try, which this till sent all the same).
** A draft kept by the version before that has only the mark of what it
** last sent. */
function restoreKnownVersions(stored, restored) {
  const s = objectOf(stored);
  let tries = Array.isArray(s.versoes_conhecidas) ? textList(s.versoes_conhecidas) : null;
  if ('versao_confirmada' in s) {
    restored.versao_confirmada = typeof s.versao_confirmada === 'string' ? s.versao_confirmada : null;
  } else if (tries !== null && tries.length > 0) {
    restored.versao_confirmada = tries[0];
    tries = tries.slice(1);
  }
  if (tries !== null) restored.versoes_conhecidas = tries.slice(-KNOWN_VERSIONS_KEPT);
  if (Array.isArray(s.uuids_conhecidos)) restored.uuids_conhecidos = textList(s.uuids_conhecidos).slice(-KNOWN_VERSIONS_KEPT);
  if (typeof s.impressao_anterior === 'string') restored.impressao_anterior = s.impressao_anterior;
  else if (tries === null && typeof s.ultimo_envio === 'string') restored.impressao_anterior = s.ultimo_envio;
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

/* correctedByLine(row): who corrected a hosted row and when, in local
** time, for a row a correction wrote (edited_by and a readable
** edited_at); else null. */
function correctedByLine(row) {
  const r = objectOf(row);
  const when = localMinute(r.edited_at);
  return asText(r.edited_by) !== '' && when !== null ? 'Corrigido por ' + asText(r.edited_by) + ' em ' + when + '.' : null;
}

/* serverChangeLines(row): what the send's question adds about a hosted
** row that holds the form's closing as changed elsewhere since: that it
** changed and, for a row a correction wrote, who corrected it and when
** (correctedByLine); empty for any other row. */
function serverChangeLines(row) {
  if (!isFormClosingChanged(row)) return [];
  const corrected = correctedByLine(row);
  return ['Este fechamento foi alterado no servidor depois do último envio deste caixa.']
    .concat(corrected === null ? [] : [corrected]);
}
