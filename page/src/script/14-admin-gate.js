// The administrator gate: the password prompt, the two ways into a correction that pass it (a history row's and the report's), and the question before a hosted closing replaces unsent work.

/* --- Administrator gate --- */

/* getDynamicPw(): the daily code of today's local date: day and month,
** two digits each. */
function getDynamicPw() {
  const now = new Date();
  return String(now.getDate()).padStart(2, '0') + String(now.getMonth() + 1).padStart(2, '0');
}

/* askPassword(): show the administrator prompt; settles to true once an
** entry is accepted, to false on "Cancelar". A refused entry keeps the
** prompt open. Entries are checked against the stored password records
** and, only while the settings enable it, the daily code. */
function askPassword() {
  return new Promise(resolve => {
    const old = document.getElementById('pw-modal');
    if (old) old.remove();
    const stored = [config.admin_password, config.dynamic_password];
    const dailyEnabled = config.daily_code_enabled === true;
    const daily = getDynamicPw();

    const input = el('input', { id: 'pw-input', cls: 'hx-pw-input' });
    input.type = 'password';
    input.placeholder = 'Digite a senha...';
    input.autocomplete = 'off';
    const error = el('div', { id: 'pw-error', cls: 'hx-pw-error', text: 'Senha incorreta' });
    const cancel = button('Cancelar', 'hx-pw-cancel');
    cancel.id = 'pw-cancel-btn';
    const ok = button('OK', 'hx-pw-ok');
    ok.id = 'pw-ok-btn';
    const overlay = el('div', { id: 'pw-modal', cls: 'hx-pw-overlay' },
      el('div', { cls: 'hx-pw-box' },
        el('div', { cls: 'hx-pw-title', text: '🔐 Senha Admin' }),
        input, error,
        el('div', { cls: 'hx-pw-buttons' }, cancel, ok)));

    let settled = false;
    let checking = false;
    const finish = accepted => {
      if (settled) return;
      settled = true;
      overlay.remove();
      resolve(accepted);
    };
    const matches = async entry => {
      if (entry === '') return false;
      if (dailyEnabled && entry === daily) return true;
      for (const s of stored) {
        if (await checkPassword(s, entry)) return true;
      }
      return false;
    };
    const submit = async () => {
      if (settled || checking) return;
      checking = true;
      const accepted = await matches(input.value);
      checking = false;
      if (settled) return;
      if (accepted) { finish(true); return; }
      error.style.display = 'block';
      input.value = '';
      input.focus();
    };
    cancel.addEventListener('click', () => finish(false));
    ok.addEventListener('click', submit);
    input.addEventListener('keydown', ev => {
      if (ev.key === 'Enter') { ev.preventDefault(); submit(); }
    });
    openDialog(overlay, input);
  });
}

/* abrirEditaFechamentoIndex(idx): a history row's "✏️ Editar": fetch the
** whole record, close the list, ask the administrator, then load the
** record into the main form and open the editor. */
async function abrirEditaFechamentoIndex(idx) {
  const row = Array.isArray(_recentList) ? _recentList[idx] : undefined;
  if (row == null) return;
  if (!window.nativeBridge) { alert(NO_BRIDGE_TEXT); return; }
  const rec = await recordOrAlert(row);
  if (!rec) return;
  giveIdFechamento(rec);
  closeConsultaModal();
  if (!(await askPassword())) return;
  if (!(await mayReplaceDraft())) return;
  await abrirEditaFechamento(rec);
}

/* mayReplaceDraft(): resolves true when the draft may give way to a hosted
** closing: it holds no unsent work, or the operator agrees. */
function mayReplaceDraft() {
  return hasUnsentWork() ? askReplaceDraft() : Promise.resolve(true);
}

/* askReplaceDraft(): ask before a hosted closing replaces a draft that
** holds unsent work; settles to true to go on. */
function askReplaceDraft() {
  return askInOverlay({ overlay: 'replace-modal', cancel: 'replace-cancel', confirm: 'replace-confirm' },
    '⚠️ Substituir Rascunho',
    ['O rascunho atual ainda não foi enviado.', el('br'), 'Irá ', el('b', { text: 'substituir as informações lançadas' }),
      ' pelo fechamento do servidor.'], 'Substituir');
}

/* toggleEditConsulta(): the report's "✏️ Editar (senha)": ask the
** administrator, then open the editor on the shown record (the main form
** is left alone) and close the report. */
async function toggleEditConsulta() {
  const rec = _currentConsulta;
  if (!rec) return;
  if (!(await askPassword())) return;
  openEditModal(rec);
  closeRelatorioModal();
}
