// Wires the send button, the send confirmation and the receipt button at load.

/* ---- Buttons ---- */

/* attachSendHandlers(): the send button (a fresh plain one in place of the
** markup's), the confirmation dialog and the receipt button. */
function attachSendHandlers() {
  const old = document.getElementById('btn-enviar');
  const send = document.createElement('button');
  send.type = 'button';
  send.id = 'btn-enviar';
  send.className = 'btn';
  send.textContent = SEND_BUTTON_TEXT;
  send.addEventListener('click', () => {
    if (!identityFilled()) {
      alert(FILL_IN_ALERT);
      return;
    }
    openConfirmModal();
  });
  old.replaceWith(send);

  const overlay = document.getElementById('modal-confirm');
  overlay.addEventListener('click', ev => { if (ev.target === overlay) closeConfirmModal(); });
  document.getElementById('confirm-close').addEventListener('click', closeConfirmModal);
  document.getElementById('confirm-cancel').addEventListener('click', closeConfirmModal);
  document.getElementById('confirm-print').addEventListener('click', printSummaryReport);
  document.getElementById('confirm-send').addEventListener('click', sendClosing);
  document.getElementById('btn-recibo').addEventListener('click', printReceipt);
}

attachSendHandlers();
