// A send never replaces another closing on the server unasked, for the
// tests of it in the program's window against the hosted-database peer:
// the window and peer of one test file, and what those tests type and read.
import { somarelInvoke, waitFor } from './page-app.mjs';
import { journeySuite } from './journey.mjs';

// The file's window, its helpers and the peer, set as its tests start.
export let peerInfo, peer, app, j;

/* serverReplaceSuite(prefix): the peer and the window for one test file
** (see journeySuite). */
export function serverReplaceSuite(prefix) {
  journeySuite(prefix, s => ({ app, peer, peerInfo, j } = s));
}

/* hostedRows(): the rows of fechamentos_web at the peer. */
export const hostedRows = () => peerInfo.rows('fechamentos_web');
/* localRows(): the local store's rows of Lumeira. */
export const localRows = () => somarelInvoke(app.dataFolder, 'listar_fechamentos', { loja: 'Lumeira' });
/* hostedWrites(): how many closing writes have reached the peer. */
export const hostedWrites = async () => (await peerInfo.requests())
  .filter(r => r.method === 'POST' && r.url.startsWith('/rest/v1/fechamentos_web')).length;

/* bia(data, turno, credito): type Bia's closing of that date and shift. */
export async function bia(data, turno, credito) {
  await j.pick('f-data', data);
  await j.typeClosing({ operador: 'Bia', turno, credito });
}
/* changeCredit(credito): type another credit over the first slip; the
** autosave keeps it. */
export const changeCredit = async credito => {
  await j.replaceTyped(j.creditCell(), credito);
  await waitFor(async () => (await j.storedDraft())?.cartoes.credito[0]?.valor === Number(credito), 'the autosave');
};

