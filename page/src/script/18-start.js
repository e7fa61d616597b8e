// Start: every handler of the document, then settings, suggestions and the draft once the document is parsed.

/* ------------------------------------------------------------------ *
 * Start
 * ------------------------------------------------------------------ */

/* attachTableHandlers(): the add buttons of the ten tables. */
function attachTableHandlers() {
  document.querySelectorAll('.add-btn[data-tbl]').forEach(btn => {
    btn.addEventListener('click', () => {
      const tblId = btn.dataset.tbl;
      if (!TABLES[tblId]) return;
      addRowAndFocus(tblId, TABLES[tblId].cols[0]);
    });
  });
}

attachSendHandlers();
attachHistoryHandlers();
attachTableHandlers();
attachAmountHandlers();
window.addEventListener('beforeunload', flushPendingSave);
window.addEventListener('pagehide', flushPendingSave);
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
