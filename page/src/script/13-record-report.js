// The record report dialog of one hosted closing.

/* --- Record report --- */

/* localDateTime(text): a stored time as pt-BR local date and time; the
** text itself when it is no time. */
function localDateTime(text) {
  const d = new Date(String(text));
  return Number.isNaN(d.getTime()) ? String(text) : d.toLocaleString('pt-BR');
}

/* reportLine(label, value, opts): one label/value line of a report
** section; opts.total (bold, rule above), opts.color (value colour). */
function reportLine(label, value, opts) {
  const o = opts || {};
  const line = el('div', { cls: 'hx-rep-line' + (o.total ? ' hx-rep-total' : '') },
    el('span', { text: label }),
    el('span', { css: o.color ? 'color:' + o.color : '', text: value }));
  if (o.bold) line.lastChild.style.fontWeight = 'bold';
  return line;
}

/* reportSection(title, color, lines): a framed section with a title bar. */
function reportSection(title, color, lines) {
  return el('div', { cls: 'hx-rep-section' },
    el('div', { cls: 'hx-rep-bar', css: 'background:' + color, text: title }),
    el('div', { cls: 'hx-rep-body' }, ...lines));
}

/* buildRelatorioModal(rec): show the report of one hosted record, worked
** out from its own columns only. */
function buildRelatorioModal(rec) {
  const old = document.getElementById('modal-relatorio');
  if (old) old.remove();
  const r = objectOf(rec);
  const amt = key => (isPresent(r[key]) ? readAmount(r[key]) : 0);
  const S = amt('saldo_troco') + amt('saldo_credito') + amt('saldo_debito') + amt('saldo_alimentacao') +
    amt('saldo_vales') + amt('saldo_areceber') + amt('total_cartao_pix') + amt('total_pixcnpj');
  const K = amt('fechamento_dinheiro') + amt('fechamento_cartoes') + amt('fechamento_areceber');
  const D = S - amt('saldo_esperado') - amt('total_cancelamentos');
  const cents = roundCents(D);
  const status = cents === 0 ? { label: '✓ OK', color: '#2e7d32' }
    : cents > 0 ? { label: '⚠ SOBRANDO', color: '#e65100' }
    : { label: '⚠ FALTANDO', color: '#c0272d' };
  const textOr = key => (isPresent(r[key]) ? String(r[key]) : '?');
  const shop = isPresent(r.loja) ? String(r.loja).toUpperCase() : '?';
  const updated = isPresent(r.atualizado_em) ? localDateTime(r.atualizado_em) : '?';
  const notes = isPresent(r.observacoes) ? String(r.observacoes) : '';
  const count = key => (isPresent(r[key]) ? String(r[key]) : '0');

  const difLine = reportLine('Diferenca', reportDiffText(D),
    { color: status.color, bold: true });
  difLine.classList.add('hx-rep-rule');
  const editBtn = button('✏️ Editar (senha)', 'hx-rep-edit', () => toggleEditConsulta());
  editBtn.id = 'btn-edit-consulta';

  const box = el('div', { id: 'relatorio-inner', cls: 'hx-rep-box' },
    el('div', { cls: 'hx-rep-head' },
      el('span', { cls: 'hx-rep-title', text: '🧾 Relatório — ' + shop }),
      button('✕', 'hx-close-btn', () => closeRelatorioModal())),
    el('div', { cls: 'hx-rep-info' },
      el('div', null, el('b', { text: '📅 Data:' }), ' ' + textOr('data') + '\u00a0 ',
        el('b', { text: 'Turno:' }), ' ' + textOr('turno') + '\u00a0 ',
        el('b', { text: 'Operador:' }), ' ' + textOr('operador')),
      el('div', null, el('b', { text: 'Atualizado:' }), ' ' + updated)),
    reportSection('SOMAREL', '#e65100', [
      reportLine('Troco (+)', money2(amt('saldo_troco'))),
      reportLine('Credito (+)', money2(amt('saldo_credito'))),
      reportLine('Debito (+)', money2(amt('saldo_debito'))),
      reportLine('Alimentacao (+)', money2(amt('saldo_alimentacao'))),
      reportLine('Vales (+)', money2(amt('saldo_vales'))),
      reportLine('A Receber (+)', money2(amt('saldo_areceber'))),
      reportLine('PIX Cartao (+)', money2(amt('total_cartao_pix'))),
      reportLine('PIX CNPJ (+)', money2(amt('total_pixcnpj'))),
      reportLine('TOTAL SISTEMA', money2(S), { total: true, color: '#e65100' }),
    ]),
    reportSection('SALDO DE CAIXA (CONTADO)', '#1565c0', [
      reportLine('Dinheiro', money2(amt('fechamento_dinheiro'))),
      reportLine('Cartoes', money2(amt('fechamento_cartoes'))),
      reportLine('A Receber', money2(amt('fechamento_areceber'))),
      reportLine('TOTAL CONTADO', money2(K), { total: true }),
    ]),
    reportSection('RESULTADO', '#333', [
      reportLine('Saldo Esperado', money2(amt('saldo_esperado'))),
      reportLine('Cancelamentos', '- ' + money2(amt('total_cancelamentos'))),
      difLine,
      el('div', { id: 'relatorio-status', cls: 'hx-rep-status', css: 'color:' + status.color, text: status.label }),
    ]),
    reportSection('DEMAIS TOTAIS', '#555', [
      reportLine('Total Sangrias', money2(amt('total_sangrias'))),
      reportLine('Total Despesas', money2(amt('total_despesas'))),
      reportLine('Clientes', count('clientes')),
      reportLine('Frango Assado', count('frango')),
      reportLine('Vendas', money2(amt('vendas'))),
    ]),
    notes === '' ? null : el('div', { id: 'relatorio-obs', cls: 'hx-rep-notes' }, el('b', { text: 'Obs:' }), ' ' + notes),
    el('div', { cls: 'hx-rep-buttons' },
      button('🖨️ Imprimir', 'hx-rep-print', () => printRelatorio()),
      editBtn));
  openDialog(el('div', { id: 'modal-relatorio', cls: 'hx-overlay' }, box));
}

/* closeRelatorioModal(): remove the report dialog and forget its record. */
function closeRelatorioModal() {
  const overlay = document.getElementById('modal-relatorio');
  if (overlay) overlay.remove();
  _currentConsulta = null;
}
