// The printable documents: the 80 mm receipt and the summary report as markup; the preview.

/* ---- Printable documents ---- */

/* escapeHtml(v): v as text for markup: & < > " ' as character references. */
function escapeHtml(v) {
  return asText(v).replace(/[&<>"']/g, ch => (
    { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[ch]));
}

/* printList(v): v when it is a list, else an empty one. */
function printList(v) {
  return Array.isArray(v) ? v : [];
}

/* cancelTotal(data): the sum of valor over the record's cancellation rows. */
function cancelTotal(data) {
  let sum = 0;
  for (const r of printList(data.cancelamentos_arr)) sum += printAmount(r && r.valor);
  return sum;
}

/* docRow(label, value, cls, rowCls): a row of a printable document, label
** left and value right, both escaped here; cls is added to the value's
** class and rowCls to the row's (e.g. "total-row"). */
function docRow(label, value, cls, rowCls) {
  return '<div class="row' + (rowCls ? ' ' + rowCls : '') + '"><span>' + escapeHtml(label) + '</span>' +
    '<span class="val' + (cls ? ' ' + cls : '') + '">' + escapeHtml(value) + '</span></div>';
}

/* generatedAt(): the footer's moment, pt-BR date and time in local time. */
function generatedAt() {
  return new Date().toLocaleString('pt-BR');
}

/* htmlDocument(title, style, body): a complete document of its parts. */
function htmlDocument(title, style, body) {
  return '<!DOCTYPE html><html lang="pt-BR"><head><meta charset="UTF-8"><title>' + escapeHtml(title) +
    '</title><style>' + style + '</style></head><body>' + body + '</body></html>';
}

// The detailed receipt's sections: list key, title, line label, line
// amount and total row label.
const RECEIPT_SECTIONS = [
  { key: 'sangrias_arr', title: 'SANGRIAS', total: 'TOTAL SANGRIAS:',
    amount: r => printAmount(r.retirada) + printAmount(r.valor),
    label: r => (asText(r.hora) !== '' ? asText(r.hora) + ': ' : '') +
      (asText(r.gerente) !== '' ? '(' + asText(r.gerente) + ')' : '') },
  { key: 'despesas_arr', title: 'DESPESAS', total: 'TOTAL DESPESAS:',
    amount: r => printAmount(r.valor),
    label: r => asText(r.desc) + (asText(r.obs) !== '' ? ' (' + asText(r.obs) + ')' : '') },
  { key: 'pixcnpj_arr', title: 'PIX CNPJ', total: 'TOTAL PIX CNPJ:',
    amount: r => printAmount(r.valor),
    label: r => asText(r.nome) || 'PIX CNPJ' },
  { key: 'vales_arr', title: 'VALES', total: 'TOTAL VALES:',
    amount: r => printAmount(r.valor),
    label: r => asText(r.nome) + (asText(r.obs) !== '' ? ' (' + asText(r.obs) + ')' : '') },
  { key: 'receber_arr', title: 'A RECEBER', total: 'TOTAL A RECEBER:',
    amount: r => printAmount(r.valor),
    label: r => asText(r.nome) },
  { key: 'cancelamentos_arr', title: 'CANCELAMENTOS', total: 'TOTAL:',
    amount: r => printAmount(r.valor),
    label: r => (asText(r.numero) !== '' ? 'Nº ' + asText(r.numero) : '') +
      (asText(r.motivo) !== '' ? ' (' + asText(r.motivo) + ')' : '') },
];

const RECEIPT_STYLE =
  '*{margin:0;padding:0;box-sizing:border-box}' +
  "body{font-family:'Courier New',monospace;font-size:18px;font-weight:bold;width:80mm;padding:8px;" +
  'margin:0 auto;-webkit-print-color-adjust:exact;print-color-adjust:exact}' +
  '.header{text-align:center;margin-bottom:8px}.header .shop{font-size:24px}.header .title{font-size:18px}' +
  '.rule{border:none;border-top:2px solid #000;margin:6px 0}' +
  '.section-title{font-size:18px;border-top:2px solid #000;padding-top:4px;margin-top:8px}' +
  '.row{display:flex;flex-wrap:wrap;justify-content:space-between;gap:0 6px;padding:2px 0;font-size:18px}' +
  '.row>span{max-width:100%;overflow-wrap:break-word}.row>span:first-child{flex:1 1 0}' +
  '.row .val{margin-left:auto;text-align:right}' +
  '.cart-table{width:100%;table-layout:fixed;border-collapse:collapse;font-size:12px;margin-top:4px}' +
  '.cart-table th,.cart-table td{width:25%;padding:2px 3px;text-align:right}' +
  '.cart-table th{text-align:center;border-bottom:2px solid #000}' +
  '.cart-table td:first-child{text-align:left}' +
  '.cart-table tr.totals td{border-top:2px solid #000}' +
  '.subtotal{margin-top:4px}.subtotal .row{padding:1px 0}' +
  '.diff-ok{color:#2e7d32}.diff-bad{color:#c0272d}' +
  '.obs{font-size:16px;color:#555;margin-top:6px;white-space:pre-wrap}' +
  '.footer{text-align:center;font-size:14px;color:#555;margin-top:8px;font-weight:bold}' +
  '@media print{body{background:#fff;font-size:18px;font-weight:bold}}';

/* receiptParts(data): the detailed receipt of a receipt record as its style
** and body markup; every value from the record escaped. */
function receiptParts(data) {
  data = data && typeof data === 'object' ? data : {};
  const out = [];
  out.push('<div class="header"><div class="shop">' + escapeHtml(data.loja) + '</div>' +
    '<div class="title">Somarel</div></div><div class="rule"></div>');
  out.push(docRow('Data:', asText(data.data)), docRow('Operador:', asText(data.operador)),
    docRow('Turno:', asText(data.turno)));

  const listTotals = {};
  for (const sec of RECEIPT_SECTIONS) {
    let total = 0;
    const lines = [];
    for (const raw of printList(data[sec.key])) {
      const r = raw && typeof raw === 'object' ? raw : {};
      const amount = sec.amount(r);
      total += amount;
      if (amount > 0) lines.push(docRow(sec.label(r), printMoney(amount)));
    }
    listTotals[sec.key] = total;
    if (lines.length === 0) continue;
    out.push('<div class="section-title">' + sec.title + '</div>', ...lines,
      docRow(sec.total, printMoney(total), '', 'total-row'));
  }

  const cards = ['cartoes_credito', 'cartoes_debito', 'cartoes_alimentacao', 'cartoes_pix']
    .map(k => printList(data[k]).map(printAmount));
  const cardTotals = cards.map(list => list.reduce((sum, n) => sum + n, 0));
  const rows = Math.max(0, ...cards.map(list => list.length));
  let table = '<table class="cart-table"><thead><tr><th>CRÉD</th><th>DÉBIT</th><th>ALIM</th><th>PIX</th></tr></thead><tbody>';
  for (let i = 0; i < rows; i++) {
    table += '<tr>' + cards.map(list => '<td>' + cardCellText(i < list.length ? list[i] : 0) + '</td>').join('') + '</tr>';
  }
  table += '<tr class="totals">' + cardTotals.map(n => '<td>' + cardCellText(n) + '</td>').join('') + '</tr></tbody></table>';
  const [Cc, Cd, Ca, Cp] = cardTotals;
  out.push('<div class="section-title">DETALHAMENTO DE CARTÕES</div>', table,
    '<div class="subtotal">' + docRow('Soma Cartões:', printMoney(Cc + Cd + Ca + Cp)) + '</div>');

  const sysTotal = printAmount(data.sys_total);
  const expected = printAmount(data.saldo_esperado);
  const D = sysTotal - expected - cancelTotal(data);
  const ok = roundCents(D) === 0;
  out.push('<div class="section-title">SALDO DE CAIXA (SISTEMA) — RESUMO</div>',
    docRow('Troco', printMoney(data.saldo_troco)),
    docRow('Crédito', printMoney(Cc)), docRow('Débito', printMoney(Cd)), docRow('Alimentação', printMoney(Ca)),
    docRow('Vales', printMoney(listTotals.vales_arr)), docRow('À Receber', printMoney(listTotals.receber_arr)),
    docRow('PIX Cartão', printMoney(Cp)), docRow('PIX CNPJ', printMoney(listTotals.pixcnpj_arr)),
    docRow('TOTAL SISTEMA', printMoney(sysTotal), '', 'total-row'),
    docRow('Saldo Esperado', printMoney(expected)),
    docRow('DIFERENÇA', diffText(D) + (ok ? ' ✓ OK' : ''), ok ? 'diff-ok' : 'diff-bad'));

  const Fd = printAmount(data.fechamento_dinheiro);
  const Fc = printAmount(data.fechamento_cartoes);
  const Fr = printAmount(data.fechamento_receber);
  const counted = printAmount(data.fechamento) || Fd + Fc + Fr;
  out.push('<div class="section-title">FECHAMENTO (CONTADO)</div>',
    docRow('Dinheiro:', printMoney(Fd)), docRow('Cartões:', printMoney(Fc)), docRow('À Receber:', printMoney(Fr)),
    docRow('TOTAL:', printMoney(counted), '', 'total-row'));

  out.push('<div class="section-title">CONTADORES</div>',
    docRow('Clientes:', asText(data.clientes || 0)), docRow('Frango Assado:', asText(data.frango || 0)),
    docRow('Vendas:', printMoney(data.vendas)));

  if (asText(data.observacoes) !== '') out.push('<div class="obs">' + escapeHtml(data.observacoes) + '</div>');
  out.push('<div class="footer">Gerado em ' + escapeHtml(generatedAt()) + '</div>');
  return { style: RECEIPT_STYLE, body: out.join('') };
}

/* buildPrintHTML(data): the detailed 80 mm receipt of a receipt record as a
** complete document titled "Somarel". */
function buildPrintHTML(data) {
  const parts = receiptParts(data);
  return htmlDocument('Somarel', parts.style, parts.body);
}

const REPORT_STYLE =
  '*{margin:0;padding:0;box-sizing:border-box}' +
  "body{font-family:'Courier New',monospace;font-size:18px;font-weight:bold;width:80mm;padding:8px;margin:0 auto}" +
  '.header{text-align:center;margin-bottom:10px}' +
  '.rule{border:none;border-top:1px dashed #000;margin:6px 0}' +
  '.row{display:flex;justify-content:space-between;gap:6px;padding:3px 0;font-size:18px}' +
  '.val{font-weight:bold;white-space:nowrap}' +
  '.diff-ok{color:#2e7d32}.diff-bad{color:#c0272d}' +
  '.id-line{text-align:center;font-size:12px;color:#888}' +
  '.footer{text-align:center;font-size:13px;color:#555;margin-top:8px}' +
  '@media print{body{margin:0;font-size:18px;font-weight:bold}}';

/* reportParts(data): the summary report of a receipt record as its style
** and body markup; every value from the record escaped. */
function reportParts(data) {
  data = data && typeof data === 'object' ? data : {};
  const cancels = cancelTotal(data);
  const D = printAmount(data.sys_total) - printAmount(data.saldo_esperado) - cancels;
  const rule = '<div class="rule"></div>';
  const headLine = (label, v) => '<div>' + escapeHtml(label + ' ' + asText(v)) + '</div>';
  const body = [
    '<div class="header">', headLine('📅 Data:', data.data), headLine('👤 Operador:', data.operador),
    headLine('⏰ Turno:', data.turno), headLine('🏪 Loja:', data.loja), '</div>', rule,
    docRow('💸 Sangrias:', printMoney(data.sangrias)),
    docRow('📝 Despesas:', printMoney(data.despesas)),
    docRow('💰 Vales:', printMoney(data.vales)),
    docRow('👥 À Receber:', printMoney(data.areceber)),
    docRow('🔵 PIX CNPJ:', printMoney(data.pixcnpj)),
    docRow('💳 Crédito:', printMoney(data.credito)),
    docRow('💳 Débito:', printMoney(data.debito)),
    docRow('💳 Alimentação:', printMoney(data.alimentacao)),
    docRow('❌ Cancelamentos:', printMoney(cancels)), rule,
    docRow('📋 Fechamento (contado):', printMoney(data.fechamento)),
    docRow('🖥️ Total Sistema:', printMoney(data.sys_total)), rule,
    docRow('🎯 Saldo Esperado (contado):', printMoney(data.saldo_esperado)),
    docRow('📐 Diferença:', diffText(D), roundCents(D) === 0 ? 'diff-ok' : 'diff-bad'), rule,
    docRow('👥 Clientes:', asText(data.clientes || 0)),
    docRow('🍗 Frango Assado:', asText(data.frango || 0)),
    docRow('💰 Vendas:', printMoney(data.vendas)), rule,
    '<div class="id-line">' + escapeHtml('ID: ' + asText(data.loja) + '_' + asText(data.data) + '_' +
      asText(data.operador)) + '</div>',
    '<div class="footer">Gerado em ' + escapeHtml(generatedAt()) + '</div>',
  ];
  return { style: REPORT_STYLE, body: body.join('') };
}

/* buildReportHTML(data): the summary report of a receipt record as a
** complete document titled "Relatório de Fechamento". */
function buildReportHTML(data) {
  const parts = reportParts(data);
  return htmlDocument('Relatório de Fechamento', parts.style, parts.body);
}

// The preview frame's own base style, laid under the view's style.
const PREVIEW_BASE_STYLE = 'body{background:#fff}tbody td:nth-child(3){color:#555}.footer{font-weight:normal}';

/* previewButton(text, background, marginTop): a button of the preview. */
function previewButton(text, background, marginTop) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = text;
  b.style.cssText = 'margin-top:' + marginTop + 'px;padding:10px 32px;background:' + background +
    ';color:#fff;border:none;border-radius:6px;font-size:15px;cursor:pointer;';
  return b;
}

/* buildPreview(closeFirst): a new preview overlay (any open one removed)
** with its frame and buttons, not yet in the page; -> {overlay, frame}.
** The caller shows it with openDialog: the page beneath takes no keys. */
function buildPreview(closeFirst) {
  const old = document.getElementById('print-preview-overlay');
  if (old) old.remove();
  const overlay = document.createElement('div');
  overlay.id = 'print-preview-overlay';
  overlay.style.cssText = 'position:fixed;inset:0;background:rgba(0,0,0,0.85);z-index:99999;display:flex;' +
    "flex-direction:column;align-items:center;font-family:'Courier New',monospace;";
  const frame = document.createElement('iframe');
  frame.id = 'print-iframe';
  frame.style.cssText = 'width:360px;height:600px;border:2px solid #555;margin-top:16px;background:#fff;';
  const printBtn = previewButton('🖨️ Imprimir', '#e65100', 8);
  printBtn.addEventListener('click', () => {
    frame.contentWindow.focus();
    frame.contentWindow.print();
  });
  const closeBtn = previewButton('✕ Fechar', '#444', 12);
  closeBtn.addEventListener('click', () => overlay.remove());
  if (closeFirst) overlay.append(frame, closeBtn, printBtn);
  else overlay.append(frame, printBtn, closeBtn);
  return { overlay, frame };
}

/* openPrintPreview(data, mode): the print preview of a receipt record: the
** summary report ("report") or the detailed receipt ("recibo"). */
function openPrintPreview(data, mode) {
  const parts = mode === 'report' ? reportParts(data) : receiptParts(data);
  const html = htmlDocument('Recibo', PREVIEW_BASE_STYLE + parts.style, parts.body);
  const { overlay, frame } = buildPreview(false);
  openDialog(overlay);
  const doc = frame.contentDocument;
  doc.open();
  doc.write(html);
  doc.close();
}
