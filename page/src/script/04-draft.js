// The draft: its storage key, a fresh default draft, and its uuid tied to its identity (and with it the closing it is).

/* ------------------------------------------------------------------ *
 * Draft
 * ------------------------------------------------------------------ */

const LS_KEY = 'sm_v7';
const SHOPS_DEFAULT = 'Lumeira';

/* newUuid(): a random version-4 uuid, or the time in ms where the web view
** offers none. */
function newUuid() {
  try {
    if (window.crypto && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  } catch (e) { /* falls back below */ }
  return String(Date.now());
}

/* emptyCards(): the four card lists, empty. */
function emptyCards() {
  return { credito: [], debito: [], alimentacao: [], pix: [] };
}

/* freshEstado(): a new default draft, fields in their stored order. */
function freshEstado() {
  return {
    uuid: newUuid(),
    loja: SHOPS_DEFAULT,
    data: '',
    operador: '',
    turno: '',
    saldo_troco: 0,
    fechamento: 0,
    saldo_esperado: 0,
    diferenca: 0,
    despesas: [],
    sangrias: [],
    pixcnpj: [],
    vales: [],
    receber: [],
    cancelamentos: [],
    cartoes: emptyCards(),
    fechamento_contado: { dinheiro: 0, cartoes: 0, receber: 0 },
    clientes: 0,
    frango: 0,
    vendas: 0,
    observacoes: '',
    id_local: null,
    sync_status: 'local',
  };
}

let estado = freshEstado();
let _saveTimer = null;

/* draftIdentity(e): the shop, date, operator and shift of a draft or a
** closing record, the four texts the local store keys its rows by. */
function draftIdentity(e) {
  return { loja: asText(e.loja), data: asText(e.data), operador: asText(e.operador), turno: asText(e.turno) };
}

/* isIdentity(v): whether v is an identity as draftIdentity gives it. */
function isIdentity(v) {
  return v !== null && typeof v === 'object' &&
    ['loja', 'data', 'operador', 'turno'].every(k => typeof v[k] === 'string');
}

/* sameIdentity(a, b): whether two identities name the same closing. */
function sameIdentity(a, b) {
  return ['loja', 'data', 'operador', 'turno'].every(k => a[k] === b[k]);
}

/* bindUuid(): tie the draft's uuid to the identity it is saved under. The
** local store keeps a uuid to the row it was first stored under, so a
** draft whose identity changed since takes a fresh uuid (the rows of its
** earlier identities stay as they are), and is from then on another
** closing than the one it was (letGoOfFormerClosing). The tie is kept in
** the draft (identidade_uuid) and so survives a restart. Answers true when
** the draft changed (a fresh uuid, or a first tie). */
function bindUuid() {
  const now = draftIdentity(estado);
  const bound = estado.identidade_uuid;
  if (isIdentity(bound) && sameIdentity(bound, now)) return false;
  if (isIdentity(bound)) {
    estado.uuid = newUuid();
    letGoOfFormerClosing();
  }
  estado.identidade_uuid = now;
  return true;
}

/* letGoOfFormerClosing(): the draft is no longer the closing it was: the
** hosted row it was tied to (its id and key), its local id, its sync mark,
** what the server was last given of it, the versions of it this till knows
** and the difference a loaded row stored go; it is an unsent closing. */
function letGoOfFormerClosing() {
  delete estado.id;
  delete estado.id_fechamento;
  estado.id_local = null;
  estado.sync_status = 'local';
  delete estado.ultimo_envio;
  forgetVersions();
  estado.diferenca = 0;
}

/* isHostedKey(v): whether v is a hosted row's key as the draft keeps it. */
function isHostedKey(v) {
  return typeof v === 'string' && v !== '';
}
