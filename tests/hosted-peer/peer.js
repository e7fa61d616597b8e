'use strict';
// A stand-in for the firm's hosted database: the REST gateway and the
// PostgREST subset that Somarel's client uses, on 127.0.0.1, backed by a
// throwaway PostgreSQL 15 cluster in a temporary folder. Prints one JSON line
// {"base_url","anon_key","service_key","port"} on standard output when ready;
// stops the cluster and removes the folder on SIGTERM, SIGINT or exit.
//
// Options: --port N (default: a free port), --exit-on-stdin-close (stop
// when the parent closes our standard input).
//
// Test controls under /__peer/ (service key in "apikey" required; the
// client never calls them): GET requests (the recorded client requests),
// POST reset, POST reset-requests (forget the recorded requests only),
// POST next (shape an answer, below), POST release (let every held request
// go; -> {released}), GET rows/<table> (every row, as the
// owner).
//
// A shape answers in place of the database, so it answers exactly the next
// "times" (default 1) client requests that passed the gateway's route and
// key checks and the credential check; refused requests do not use it up.
// With method (GET, POST or PATCH) it answers only requests of that method,
// and the others pass it by. Its members: status, body, content_type (a plain answer); stall_ms (wait
// first; with stall_then_close, close instead of answering); close (close
// the connection without a byte of answer); raw (write this text to the
// connection as it is, then close it; with reset, reset it instead);
// stall_body_ms (send the status and headers and one byte of the body, then
// close after that long); write_then_close (carry the request out against
// the database as usual, then close the connection without a byte of
// answer: a write whose answer is lost); hold (keep the request waiting
// until POST release, at most HOLD_LIMIT_MS, then carry it out as usual, or
// as the rest of the shape says: the moment of the answer is the test's).

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const net = require('node:net');
const { spawnSync } = require('node:child_process');
const pg = require('pg');

const PG_BIN = '/usr/lib/postgresql/15/bin';
const config = JSON.parse(fs.readFileSync(path.join(__dirname, 'peer-config.json'), 'utf8'));
const KEYS = new Map([[config.anon_key, 'anon'], [config.service_key, 'service_role']]);
const MAX_RECORDED = 100;
const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

// json columns come back as their text, so answers keep PostgreSQL's own
// forms (150.50, time stamps) as the real server sends them.
pg.types.setTypeParser(114, (text) => text);
pg.types.setTypeParser(3802, (text) => text);

function parseArgs(argv) {
  const options = { port: 0, exitOnStdinClose: false };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--port') options.port = Number(argv[++i]);
    else if (argv[i] === '--exit-on-stdin-close') options.exitOnStdinClose = true;
    else throw new Error('unknown option ' + argv[i]);
  }
  return options;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const port = probe.address().port;
      probe.close(() => resolve(port));
    });
  });
}

// ---------------------------------------------------------------- cluster

const asRoot = process.getuid && process.getuid() === 0;

// Runs a PostgreSQL tool; as root, as the postgres system user (initdb
// refuses root).
function runPgTool(tool, args) {
  const bin = path.join(PG_BIN, tool);
  const result = asRoot
    ? spawnSync('runuser', ['-u', 'postgres', '--', bin, ...args], { encoding: 'utf8' })
    : spawnSync(bin, args, { encoding: 'utf8' });
  if (result.error || result.status !== 0) {
    const why = result.error ? result.error.message : (result.stderr || result.stdout);
    throw new Error(tool + ' failed: ' + why);
  }
}

const cluster = { dir: null, started: false };

async function startCluster() {
  cluster.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'somarel-peer-'));
  if (asRoot) {
    const uid = Number(spawnSync('id', ['-u', 'postgres'], { encoding: 'utf8' }).stdout.trim());
    const gid = Number(spawnSync('id', ['-g', 'postgres'], { encoding: 'utf8' }).stdout.trim());
    fs.chownSync(cluster.dir, uid, gid);
  }
  const data = path.join(cluster.dir, 'data');
  const port = await freePort();
  runPgTool('initdb', ['-D', data, '-U', 'postgres', '-A', 'trust', '-E', 'UTF8',
    '--no-locale', '--no-sync']);
  const serverOptions = [`-c listen_addresses=''`, `-k ${cluster.dir}`, `-p ${port}`,
    '-c fsync=off', '-c synchronous_commit=off', '-c full_page_writes=off'].join(' ');
  runPgTool('pg_ctl', ['-D', data, '-l', path.join(cluster.dir, 'postgres.log'), '-w', '-s',
    '-o', serverOptions, 'start']);
  cluster.started = true;
  return { host: cluster.dir, port };
}

// Synchronous, so that it also runs from the 'exit' handler.
function stopCluster() {
  if (!cluster.dir) return;
  if (cluster.started) {
    try {
      runPgTool('pg_ctl', ['-D', path.join(cluster.dir, 'data'), '-m', 'fast', '-w', '-s', 'stop']);
    } catch (e) {
      process.stderr.write('peer: ' + e.message + '\n');
    }
    cluster.started = false;
  }
  fs.rmSync(cluster.dir, { recursive: true, force: true });
  cluster.dir = null;
}

// ---------------------------------------------------------------- schema cache

// table -> { columns: [names in table order], primaryKey: [names] }
const schemaCache = new Map();

async function loadSchemaCache(pool) {
  const columns = await pool.query(
    `select table_name, column_name from information_schema.columns
      where table_schema = 'public' order by table_name, ordinal_position`);
  for (const row of columns.rows) {
    if (!schemaCache.has(row.table_name)) schemaCache.set(row.table_name, { columns: [], primaryKey: [] });
    schemaCache.get(row.table_name).columns.push(row.column_name);
  }
  const keys = await pool.query(
    `select tc.table_name, kcu.column_name
       from information_schema.table_constraints tc
       join information_schema.key_column_usage kcu
         on kcu.constraint_name = tc.constraint_name and kcu.table_schema = tc.table_schema
      where tc.table_schema = 'public' and tc.constraint_type = 'PRIMARY KEY'
      order by kcu.ordinal_position`);
  for (const row of keys.rows) schemaCache.get(row.table_name).primaryKey.push(row.column_name);
}

// ---------------------------------------------------------------- answers

class ApiError extends Error {
  constructor(status, body) {
    super(body.message);
    this.status = status;
    this.body = body;
  }
}

function pgrstError(status, code, message, details = null, hint = null) {
  return new ApiError(status, { code, details, hint, message });
}

function send(res, status, body, headers = {}) {
  if (body === null || body === undefined) {
    res.writeHead(status, headers);
    res.end();
    return;
  }
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(body), ...headers });
  res.end(body);
}

// PostgREST's status for a database error.
function statusForSqlState(code, role) {
  if (code === '42501') return role === 'anon' ? 401 : 403;
  if (code === '23505' || code === '23503') return 409;
  if (code === '42P01' || code === '42883') return 404;
  const family = code.slice(0, 2);
  if (family === '08' || family === '53') return 503;
  if (family === '22' || family === '23' || family === '42') return 400;
  return 500;
}

function fromDatabaseError(err, role) {
  if (!err.code) return pgrstError(500, 'PGRST000', String(err.message));
  return new ApiError(statusForSqlState(err.code, role), {
    code: err.code,
    details: err.detail || null,
    hint: err.hint || null,
    message: err.message,
  });
}

// ---------------------------------------------------------------- queries

const quote = (name) => '"' + name.replace(/"/g, '""') + '"';

// Query parameters in order; '+' is a blank, as in form encoding.
function parseQuery(search) {
  const params = [];
  if (!search) return params;
  for (const part of search.split('&')) {
    if (part === '') continue;
    const eq = part.indexOf('=');
    const rawKey = eq < 0 ? part : part.slice(0, eq);
    const rawValue = eq < 0 ? '' : part.slice(eq + 1);
    const decode = (s) => {
      try {
        return decodeURIComponent(s.replace(/\+/g, ' '));
      } catch {
        throw pgrstError(400, 'PGRST100', 'failed to parse query parameter "' + s + '"');
      }
    };
    params.push([decode(rawKey), decode(rawValue)]);
  }
  return params;
}

function requireColumn(table, column) {
  if (!schemaCache.get(table).columns.includes(column)) {
    throw pgrstError(400, '42703', `column ${table}.${column} does not exist`);
  }
  return column;
}

const FILTER_OPERATORS = { eq: '=', neq: '<>', gt: '>', gte: '>=', lt: '<', lte: '<=' };
const RESERVED_PARAMS = new Set(['select', 'order', 'limit', 'offset', 'on_conflict', 'columns', 'apikey']);

// The parts of a request's query: selected columns, WHERE text with its
// parameters, ORDER BY text, limit and offset.
function readQuery(table, params, alias) {
  const q = { select: null, where: [], values: [], order: [], limit: null, offset: null, onConflict: null };
  const qualified = (column) => (alias ? alias + '.' : '') + quote(column);
  for (const [key, value] of params) {
    if (key === 'select') {
      q.select = value === '*' ? null : value.split(',').map((c) => requireColumn(table, c.trim()));
    } else if (key === 'order') {
      for (const item of value.split(',')) {
        const [column, ...modifiers] = item.split('.');
        requireColumn(table, column);
        let text = qualified(column);
        for (const m of modifiers) {
          if (m === 'asc' || m === 'desc') text += ' ' + m;
          else if (m === 'nullsfirst') text += ' nulls first';
          else if (m === 'nullslast') text += ' nulls last';
          else throw pgrstError(400, 'PGRST100', `"failed to parse order (${item})"`);
        }
        q.order.push(text);
      }
    } else if (key === 'limit' || key === 'offset') {
      if (!/^-?\d+$/.test(value)) throw pgrstError(400, 'PGRST100', `failed to parse ${key} (${value})`);
      const n = Number(value);
      if (n < 0) {
        throw pgrstError(416, 'PGRST103', 'Requested range not satisfiable',
          key === 'limit' ? 'Limit should be greater than or equal to zero.' : 'Offset should be greater than or equal to zero.');
      }
      q[key] = n;
    } else if (key === 'on_conflict') {
      q.onConflict = value.split(',').map((c) => requireColumn(table, c.trim()));
    } else if (!RESERVED_PARAMS.has(key)) {
      const dot = value.indexOf('.');
      const op = dot < 0 ? value : value.slice(0, dot);
      const operand = dot < 0 ? '' : value.slice(dot + 1);
      requireColumn(table, key);
      if (op === 'is') {
        const is = { null: 'null', true: 'true', false: 'false' }[operand];
        if (!is) throw pgrstError(400, 'PGRST100', `failed to parse filter (${value})`);
        q.where.push(`${qualified(key)} is ${is}`);
      } else if (FILTER_OPERATORS[op]) {
        q.values.push(operand);
        q.where.push(`${qualified(key)} ${FILTER_OPERATORS[op]} $${q.values.length}`);
      } else {
        throw pgrstError(400, 'PGRST100', `failed to parse filter (${value})`);
      }
    }
  }
  return q;
}

function whereText(q) {
  return q.where.length ? ' where ' + q.where.join(' and ') : '';
}

// Prefer: a=b, c=d -> Map
function readPrefer(header) {
  const prefer = new Map();
  if (!header) return prefer;
  for (const part of header.split(',')) {
    const [k, v] = part.trim().split('=');
    if (k) prefer.set(k.trim(), (v || '').trim());
  }
  return prefer;
}

// The JSON body of a write: an object, or for POST a non-empty array of
// objects with the same keys. The body must be UTF-8 JSON (a byte-order mark
// counts as invalid). Gives { rows, keys, text, sentArray }: the parsed rows
// serve only to check the keys; PostgreSQL reads `text` itself, so numbers
// keep every digit as sent.
function readWriteBody(table, bodyBytes, allowArray) {
  let text;
  let body;
  try {
    text = strictUtf8.decode(bodyBytes);
    body = JSON.parse(text);
  } catch {
    body = undefined;
  }
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  let rows;
  if (isObject(body)) rows = [body];
  else if (allowArray && Array.isArray(body) && body.every(isObject)) rows = body;
  else throw pgrstError(400, 'PGRST102', 'Empty or invalid json');
  const keys = rows.length ? Object.keys(rows[0]) : [];
  for (const row of rows) {
    const rowKeys = Object.keys(row);
    if (rowKeys.length !== keys.length || !rowKeys.every((k) => keys.includes(k))) {
      throw pgrstError(400, 'PGRST102', 'All object keys must match');
    }
  }
  for (const k of keys) {
    if (!schemaCache.get(table).columns.includes(k)) {
      throw pgrstError(400, 'PGRST204', `Could not find the '${k}' column of '${table}' in the schema cache`);
    }
  }
  return { rows, keys, text, sentArray: Array.isArray(body) };
}

async function inTransaction(pool, role, work) {
  const client = await pool.connect();
  try {
    await client.query('begin');
    await client.query(`set local role ${role}`);
    const result = await work(client);
    await client.query('commit');
    return result;
  } catch (err) {
    await client.query('rollback').catch(() => {});
    throw err;
  } finally {
    client.release();
  }
}

async function restGet(pool, role, table, params, res) {
  const q = readQuery(table, params, null);
  const columns = q.select ? q.select.map(quote).join(', ') : '*';
  let sql = `select ${columns} from public.${quote(table)}${whereText(q)}`;
  if (q.order.length) sql += ' order by ' + q.order.join(', ');
  if (q.limit !== null) sql += ' limit ' + q.limit;
  if (q.offset !== null) sql += ' offset ' + q.offset;
  const wrapped = `select coalesce(json_agg(_t), '[]')::text as body, count(*)::int as n from (${sql}) _t`;
  const result = await inTransaction(pool, role, (c) => c.query(wrapped, q.values));
  const { body, n } = result.rows[0];
  const from = q.offset || 0;
  send(res, 200, body, { 'Content-Range': n ? `${from}-${from + n - 1}/*` : '*/*' });
}

async function restPost(pool, role, table, params, prefer, bodyBytes, res) {
  const q = readQuery(table, params, null);
  const { rows, keys, text, sentArray } = readWriteBody(table, bodyBytes, true);
  const representation = prefer.get('return') === 'representation';
  if (rows.length === 0) return send(res, 201, representation ? '[]' : null);
  const target = q.onConflict || schemaCache.get(table).primaryKey;
  const list = keys.map(quote).join(', ');
  let sql = `insert into public.${quote(table)} as _r (${list})
             select ${list} from json_populate_recordset(null::public.${quote(table)}, $1::json)`;
  const resolution = prefer.get('resolution');
  if (resolution === 'merge-duplicates') {
    const sets = (keys.length ? keys : target).map((k) => `${quote(k)} = excluded.${quote(k)}`);
    sql += ` on conflict (${target.map(quote).join(', ')}) do update set ${sets.join(', ')}`;
  } else if (resolution === 'ignore-duplicates') {
    sql += ` on conflict (${target.map(quote).join(', ')}) do nothing`;
  }
  sql += ' returning row_to_json(_r)::text as j, (_r.xmax = 0) as inserted';
  const array = sentArray ? text : '[' + text + ']';
  const result = await inTransaction(pool, role, (c) => c.query(sql, [array]));
  const inserted = result.rows.some((r) => r.inserted) || result.rows.length === 0;
  const status = inserted ? 201 : 200;
  if (representation) return send(res, status, '[' + result.rows.map((r) => r.j).join(',') + ']');
  send(res, status, null);
}

async function restPatch(pool, role, table, params, prefer, bodyBytes, res) {
  const q = readQuery(table, params, '_r');
  const { keys, text } = readWriteBody(table, bodyBytes, false);
  const representation = prefer.get('return') === 'representation';
  let result = { rows: [] };
  if (keys.length) {
    const sets = keys.map((k) => `${quote(k)} = _src.${quote(k)}`).join(', ');
    q.values.push(text);
    const sql = `update public.${quote(table)} as _r set ${sets}
                   from json_populate_record(null::public.${quote(table)}, $${q.values.length}::json) as _src
                 ${whereText(q)} returning row_to_json(_r)::text as j`;
    result = await inTransaction(pool, role, (c) => c.query(sql, q.values));
  }
  if (representation) return send(res, 200, '[' + result.rows.map((r) => r.j).join(',') + ']');
  send(res, 204, null);
}

// ---------------------------------------------------------------- server

const recorded = [];
const pendingAnswers = [];
// The releases of the requests held now (a "hold" shape), in arrival order.
const heldRequests = [];
const HOLD_LIMIT_MS = 30000;

// Resolves when POST /__peer/release lets the request go, or after
// HOLD_LIMIT_MS: no client waits on the peer for ever.
function heldUntilReleased() {
  return new Promise((resolve) => {
    const release = () => {
      clearTimeout(timer);
      const i = heldRequests.indexOf(release);
      if (i >= 0) heldRequests.splice(i, 1);
      resolve();
    };
    const timer = setTimeout(release, HOLD_LIMIT_MS);
    heldRequests.push(release);
  });
}

function record(req, body) {
  const headers = [];
  for (let i = 0; i < req.rawHeaders.length; i += 2) headers.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
  recorded.push({ method: req.method, url: req.url, headers, remote_port: req.socket.remotePort,
    body: body.toString('utf8'),
    body_base64: body.toString('base64') });
  if (recorded.length > MAX_RECORDED) recorded.shift();
}

// A shaped answer from POST /__peer/next.
function answerShaped(shape, req, res) {
  const socket = req.socket;
  if (shape.close) {
    socket.destroy();
    return;
  }
  if (typeof shape.raw === 'string') {
    socket.write(shape.raw, 'utf8', () => (shape.reset ? socket.resetAndDestroy() : socket.end()));
    return;
  }
  const finish = () => {
    if (shape.stall_body_ms) {
      res.writeHead(shape.status || 200, { 'Content-Type': shape.content_type || 'application/json; charset=utf-8' });
      res.flushHeaders();
      const first = String(shape.body || '').slice(0, 1);
      if (first) res.write(first);
      setTimeout(() => socket.destroy(), shape.stall_body_ms).unref();
      return;
    }
    const headers = shape.content_type ? { 'Content-Type': shape.content_type } : {};
    res.writeHead(shape.status || 200, headers);
    res.end(shape.body === undefined || shape.body === null ? '' : String(shape.body));
  };
  if (shape.stall_ms) setTimeout(() => (res.destroyed ? undefined : shape.stall_then_close ? socket.destroy() : finish()), shape.stall_ms).unref();
  else finish();
}

async function controls(pool, req, res, pathname, body) {
  if (req.headers.apikey !== config.service_key) {
    return send(res, 401, JSON.stringify({ message: 'Invalid authentication credentials' }));
  }
  if (req.method === 'GET' && pathname === '/__peer/requests') return send(res, 200, JSON.stringify(recorded));
  if (req.method === 'POST' && pathname === '/__peer/reset') {
    recorded.length = 0;
    pendingAnswers.length = 0;
    for (const release of heldRequests.slice()) release();
    const tables = [...schemaCache.keys()].map((t) => 'public.' + quote(t)).join(', ');
    await pool.query(`truncate ${tables} restart identity cascade`);
    return send(res, 204, null);
  }
  if (req.method === 'POST' && pathname === '/__peer/reset-requests') {
    recorded.length = 0;
    return send(res, 204, null);
  }
  if (req.method === 'POST' && pathname === '/__peer/release') {
    const released = heldRequests.length;
    for (const release of heldRequests.slice()) release();
    return send(res, 200, JSON.stringify({ released }));
  }
  if (req.method === 'POST' && pathname === '/__peer/next') {
    pendingAnswers.push(JSON.parse(body.toString('utf8')));
    return send(res, 204, null);
  }
  const rowsMatch = /^\/__peer\/rows\/([a-z_]+)$/.exec(pathname);
  if (req.method === 'GET' && rowsMatch && schemaCache.has(rowsMatch[1])) {
    const table = rowsMatch[1];
    const key = schemaCache.get(table).primaryKey.map(quote).join(', ');
    const result = await pool.query(
      `select coalesce(json_agg(_t), '[]')::text as body from (select * from public.${quote(table)} order by ${key}) _t`);
    return send(res, 200, result.rows[0].body);
  }
  send(res, 404, JSON.stringify({ message: 'no such control' }));
}

// The gateway's key: the "apikey" header, else the query parameter.
function gatewayKey(req, search) {
  if (req.headers.apikey !== undefined) return req.headers.apikey;
  for (const part of search.split('&')) {
    if (!part.startsWith('apikey=')) continue;
    try {
      return decodeURIComponent(part.slice('apikey='.length).replace(/\+/g, ' '));
    } catch {
      return part.slice('apikey='.length);
    }
  }
  return undefined;
}

// PostgREST's answer to a credential it cannot use.
function jwtError(message) {
  return { status: 401, body: { code: 'PGRST301', details: null, hint: null, message },
    headers: { 'WWW-Authenticate': `Bearer error="invalid_token", error_description="${message}"` } };
}

// The database role of a request, from "Authorization: Bearer <key>": no
// such header (or another scheme) runs as anon; a key the server does not
// know is refused.
function roleOf(req) {
  const header = req.headers.authorization;
  const match = header === undefined ? null : /^bearer(?:\s+(.*))?$/is.exec(header);
  if (!match) return { role: 'anon' };
  const token = (match[1] || '').trim();
  if (token === '') return { refused: jwtError('Empty JWT is sent in Authorization header') };
  const role = KEYS.get(token);
  if (role) return { role };
  const parts = token.split('.').length;
  return { refused: jwtError(parts === 3 ? 'JWSError JWSInvalidSignature' : `Expected 3 parts in JWT; got ${parts}`) };
}

async function handle(pool, req, res, body) {
  const url = new URL(req.url, 'http://peer');
  const pathname = url.pathname;
  if (pathname.startsWith('/__peer/')) return controls(pool, req, res, pathname, body);

  record(req, body);
  const search = req.url.includes('?') ? req.url.slice(req.url.indexOf('?') + 1) : '';

  // The gateway: its routes, then its key check.
  if (!pathname.startsWith('/rest/v1/')) {
    return send(res, 404, JSON.stringify({ message: 'no Route matched with those values' }));
  }
  const key = gatewayKey(req, search);
  if (key === undefined) return send(res, 401, JSON.stringify({ message: 'No API key found in request' }));
  if (!KEYS.has(key)) return send(res, 401, JSON.stringify({ message: 'Invalid authentication credentials' }));

  // PostgREST: the role from the credential, then the request.
  const { role, refused } = roleOf(req);
  if (refused) return send(res, refused.status, JSON.stringify(refused.body), refused.headers);

  const shaped = pendingAnswers.findIndex((s) => s.method === undefined || s.method === req.method);
  if (shaped >= 0) {
    const shape = pendingAnswers[shaped];
    if (!(shape.times > 1)) pendingAnswers.splice(shaped, 1);
    else shape.times -= 1;
    if (shape.hold) {
      await heldUntilReleased();
      if (!SHAPED_ANSWERS.some((member) => member in shape)) return rest(pool, role, req, pathname, search, body, res);
    }
    if (!shape.write_then_close) return answerShaped(shape, req, res);
    try {
      await rest(pool, role, req, pathname, search, body, droppedAnswer());
    } catch {
      // Dropped like the answer.
    }
    req.socket.destroy();
    return;
  }
  return rest(pool, role, req, pathname, search, body, res);
}

// The members of a shape that answer in place of the database.
const SHAPED_ANSWERS = ['status', 'body', 'close', 'raw', 'stall_ms', 'stall_body_ms', 'write_then_close'];

// An answer that goes nowhere: what the request's handling writes to it is
// dropped.
function droppedAnswer() {
  return { headersSent: false, destroyed: false, writeHead() { return this; }, flushHeaders() {}, write() {}, end() {} };
}

// The REST request proper, after the gateway and the credential.
async function rest(pool, role, req, pathname, search, body, res) {
  const params = parseQuery(search);
  const table = pathname.slice('/rest/v1/'.length);
  if (table === '') {
    if (req.method !== 'GET' && req.method !== 'HEAD') return send(res, 405, null);
    return send(res, 200, JSON.stringify({ swagger: '2.0', info: { title: 'somarel hosted peer' }, paths: {} }),
      { 'Content-Type': 'application/openapi+json; charset=utf-8' });
  }
  if (!schemaCache.has(table)) {
    throw pgrstError(404, 'PGRST205', `Could not find the table 'public.${table}' in the schema cache`);
  }
  const prefer = readPrefer(req.headers.prefer);
  try {
    if (req.method === 'GET') return await restGet(pool, role, table, params, res);
    if (req.method === 'POST') return await restPost(pool, role, table, params, prefer, body, res);
    if (req.method === 'PATCH') return await restPatch(pool, role, table, params, prefer, body, res);
  } catch (err) {
    if (err instanceof ApiError) throw err;
    throw fromDatabaseError(err, role);
  }
  send(res, 405, JSON.stringify({ code: 'PGRST117', details: null, hint: null, message: 'Unsupported HTTP method: ' + req.method }));
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  let server = null;
  let pool = null;
  let stopping = false;
  const shutdown = async (code) => {
    if (stopping) return;
    stopping = true;
    if (server) {
      server.closeAllConnections();
      server.close();
    }
    if (pool) await pool.end().catch(() => {});
    stopCluster();
    process.exit(code);
  };
  process.on('exit', stopCluster);
  process.on('SIGTERM', () => shutdown(0));
  process.on('SIGINT', () => shutdown(0));
  process.on('SIGHUP', () => shutdown(0));
  if (options.exitOnStdinClose) {
    process.stdin.on('end', () => shutdown(0));
    process.stdin.on('error', () => shutdown(0));
    process.stdin.resume();
  }

  try {
    const socket = await startCluster();
    const schemaSql = fs.readFileSync(path.join(__dirname, 'schema.sql'), 'utf8');
    const admin = new pg.Client({ host: socket.host, port: socket.port, user: 'postgres', database: 'postgres' });
    await admin.connect();
    await admin.query(schemaSql);
    await admin.end();
    pool = new pg.Pool({ host: socket.host, port: socket.port, user: 'postgres', database: 'postgres', max: 4 });
    await loadSchemaCache(pool);
  } catch (err) {
    process.stderr.write('peer: ' + err.message + '\n');
    return shutdown(1);
  }

  server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      handle(pool, req, res, Buffer.concat(chunks)).catch((err) => {
        if (res.headersSent || res.destroyed) return;
        if (err instanceof ApiError) return send(res, err.status, JSON.stringify(err.body));
        process.stderr.write('peer: ' + (err.stack || err) + '\n');
        send(res, 500, JSON.stringify({ code: 'PGRST000', details: null, hint: null, message: String(err.message) }));
      });
    });
  });
  // The tests' control calls keep their connection between calls. The
  // client lets an idle one go a second before the server's hint; on a busy
  // machine its timer may come late and a call go out on a connection the
  // server has just closed. The program opens a connection per request.
  server.keepAliveTimeout = 60000;
  server.listen(options.port, '127.0.0.1', () => {
    const port = server.address().port;
    process.stdout.write(JSON.stringify({
      base_url: `http://127.0.0.1:${port}`, anon_key: config.anon_key, service_key: config.service_key, port,
    }) + '\n');
  });
  server.on('error', (err) => {
    process.stderr.write('peer: ' + err.message + '\n');
    shutdown(1);
  });
}

main();
