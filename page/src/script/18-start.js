// Start: each feature's handlers attached, then settings, suggestions and the draft once the document is parsed.

/* ------------------------------------------------------------------ *
 * Start
 * ------------------------------------------------------------------ */

attachDialogLayer();
attachWindowClose();
attachSendHandlers();
attachReceiptHandlers();
attachHistoryHandlers();
attachTableHandlers();
attachAmountHandlers();
attachDraftHandlers();
attachConfigHandlers();

/* startPage(): settings, suggestions, then the stored draft or a fresh one. */
function startPage() {
  loadConfig();
  buildDatalists();
  if (!loadState()) init();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', startPage);
else startPage();
