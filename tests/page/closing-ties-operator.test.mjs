// A closing taken from the server keeps its row, in the program's window
// against the hosted-database peer: once an administrator corrected its
// operator, its later corrections still reach the form and its send writes that
// row, also after a restart. Restarts go through the user's close and the
// program's end.
import { describe, test } from 'node:test';
import { journeySuite } from './journey.mjs';
import { takenKeepsItsRow } from './closing-ties.mjs';

let s;
journeySuite('page-ties-operator-', started => { s = started; });

describe('a closing taken from the server keeps its row', () => {
  // [what, the path of the first correction, what it changes in the editor,
  // the closing as the form then holds it, whether the program restarts
  // before the form is used again]
  const CASES = [
    ['the operator, from the record report', 'report', () => s.j.replaceTyped('#edit-operador', 'Ana Paula'),
      { operador: 'Ana Paula', data: '2026-01-07', loja: 'Lumeira' }, false],
    ['the operator, from a history row, across a restart', 'history',
      () => s.j.replaceTyped('#edit-operador', 'Ana Paula'), { operador: 'Ana Paula', data: '2026-01-07', loja: 'Lumeira' },
      true],
  ];
  for (const [what, path, change, held, restart] of CASES) {
    test(`${what}: its corrections reach the form, its send writes its row`,
      () => takenKeepsItsRow(s, path, change, held, restart));
  }
});
