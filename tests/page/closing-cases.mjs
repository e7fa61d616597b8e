// Closings that the page's window tests and the unit tests of its script
// (tests/page-unit) share.

// A closing for the form, written straight into the draft and the fields
// (system total 595,25; cancellations 5; expected 590,25: difference 0).
export const SAMPLE = {
  data: '2025-03-14', operador: 'Marina Souza', turno: 'tarde', loja: 'Lumeira',
  sangrias: [{ hora: '10:30', retirada: 100, gerente: 'Carlos' }, { hora: '', retirada: 0, gerente: '' }],
  despesas: [{ desc: 'Energia', obs: 'conta', valor: 45.5 }],
  pixcnpj: [{ nome: '', valor: 20 }],
  vales: [{ nome: 'Rui', valor: 15 }],
  receber: [{ nome: 'Bar do Zé', valor: 30 }],
  cancelamentos: [{ numero: '12', valor: 5, motivo: 'troco' }],
  cartoes: { credito: [{ valor: 200 }, { valor: 50.25 }], debito: [{ valor: 80 }],
    alimentacao: [{ valor: 40 }], pix: [{ valor: 10 }] },
  troco: '150,00', esperado: '590,25', vendas: 1234.5, clientes: 42, frango: 7,
  observacoes: 'linha 1\n  linha 2',
};

// Function body run in the page: puts a closing (arguments[0]) into the
// draft and the form's fields as the operator would leave them; the caller
// renders the tables and recomputes.
export const PUT_CLOSING = `const c = arguments[0];
  for (const k of ['data', 'operador', 'turno', 'loja', 'sangrias', 'despesas', 'pixcnpj', 'vales', 'receber',
    'cancelamentos', 'cartoes', 'vendas', 'clientes', 'frango', 'observacoes']) estado[k] = c[k];
  setVal('f-data', c.data); setVal('f-operador', c.operador); setVal('f-turno', c.turno); setVal('f-loja', c.loja);
  setVal('sys-troco', c.troco); setVal('f-saldo-esperado', c.esperado); setVal('f-vendas', fmtNum(c.vendas));
  setVal('f-clientes', String(c.clientes)); setVal('f-frango', String(c.frango)); setVal('f-obs', c.observacoes);
  syncHeader();`;

// Closings whose difference is judged on its whole cents: [case, float,
// credit rows, debit rows, expected balance, D in whole cents].
export const WHOLE_CENT_CASES = [
  ['150 + 120,35 + 20,10 against 290,45', 150, [120.35], [20.1], 290.45, 0],
  ['credit 1,10 + 2,20 against 0,30', 0, [1.1, 2.2], [], 0.3, 3],
  ['D = 0,004', 0.004, [], [], 0, 0],
  ['D = -0,004', 0, [], [], 0.004, 0],
  ['D = 0,005', 0.005, [], [], 0, 0.01],
  ['D = -5,004', 0, [], [], 5.004, -5],
  ['D = -5,006', 0, [], [], 5.006, -5.01],
];
