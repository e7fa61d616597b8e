// What ties the form's closing to a closing on the server, as the tests of
// it read it in the program's window and at the hosted-database peer.

/* hostedRows(peerInfo): every row of fechamentos_web at the peer. */
export const hostedRows = peerInfo => peerInfo.rows('fechamentos_web');

/* hostedOf(peerInfo, operador): that operator's hosted row, if any. */
export const hostedOf = async (peerInfo, operador) => (await hostedRows(peerInfo)).find(r => r.operador === operador);

/* form(app): what the window's form shows of its closing (operator, date,
** shift, shop, opening float, the credit slips) and whether a question is
** open. */
export const form = app => app.exec(`return [val('f-operador'), val('f-data'), val('f-turno'), val('f-loja'),
  val('sys-troco'), estado.cartoes.credito.map(c => c.valor), !!document.getElementById('replace-modal')];`);
