// The window's close: the page stores what is pending, and holds the close while work it must not cut short is under way or a message that such work failed is still open.

/* ------------------------------------------------------------------ *
 * The window's close
 * ------------------------------------------------------------------ */

// The shell tells the page "somarel-window-closing" (cancelable) when the
// window is asked to close. The page prevents its default to hold the
// close, and fires "somarel-window-may-close" once nothing holds it any
// more; the shell then tells it again and asks it to close.
//
// What holds a close: work under way (holdCloseForWork: a send, a
// correction, a local save), and the messages of such work that failed
// (tellFailure) while open. A question of the work that waits for the
// operator, and a message of its failure, hold the close only when the
// close was asked first: before they came, or while the native command
// ran whose answer led to them (the shell names the commands it asked
// during). A close asked once they stand on the screen goes as asked.
let _closeWork = 0;
// The failure messages open now: for each, { afterCall, holds }: the
// command whose answer led to it, and whether it holds the close.
const _failureBoxes = new Set();
// The questions of work waiting for the operator that hold no close now:
// for each, { afterCall, holdAgain }: the command whose answer led to it,
// and the function that makes its work hold the close again.
const _asking = new Set();
// The window was asked to close and the page holds the close.
let _closeHeld = false;

/* closeHolds(): whether anything holds the window's close now. */
function closeHolds() {
  return _closeWork > 0 || Array.from(_failureBoxes).some(box => box.holds);
}

/* letCloseGo(): once nothing holds a close the page held, tell the shell
** that the window may go. */
function letCloseGo() {
  if (!_closeHeld || closeHolds()) return;
  _closeHeld = false;
  window.dispatchEvent(new Event('somarel-window-may-close'));
}

/* onWindowClosing(ev): the window is asked to close: what is pending is
** stored, and the close is held while anything holds it: the questions and
** failure messages open included, when the close was asked during the
** command whose answer led to them. */
function onWindowClosing(ev) {
  flushPendingSave();
  const during = ev.detail && Array.isArray(ev.detail.duringCalls) ? ev.detail.duringCalls : [];
  for (const question of _asking) if (during.includes(question.afterCall)) question.holdAgain();
  for (const box of _failureBoxes) if (during.includes(box.afterCall)) box.holds = true;
  if (!closeHolds()) return;
  ev.preventDefault();
  // Without the shell's bridge nothing could let it go.
  _closeHeld = ev.defaultPrevented;
}

/* holdCloseForWork(): note work under way that a close of the window waits
** for. -> { ask(question, afterCall), done() }: done() ends it (again
** does nothing); ask answers what the promise question settles to, and
** while it waits this work does not hold a close, unless the close was
** asked first (see _asking; afterCall names the native command whose
** answer led to the question): the operator then answers it before the
** window goes. */
function holdCloseForWork() {
  let holding = true;
  _closeWork++;
  const hold = on => {
    if (on === holding) return;
    holding = on;
    _closeWork += on ? 1 : -1;
    letCloseGo();
  };
  let over = false;
  return {
    async ask(question, afterCall) {
      const asking = { afterCall, holdAgain: () => hold(true) };
      if (!_closeHeld) {
        hold(false);
        _asking.add(asking);
      }
      try {
        return await question;
      } finally {
        _asking.delete(asking);
        if (!over) hold(true);
      }
    },
    done() {
      over = true;
      hold(false);
    },
  };
}

/* tellFailure(text, afterCall): show text in a message box, as alert does,
** for work that failed; afterCall names the native command whose answer
** led to it, if one did just before. A close of the window asked before it
** came (see _failureBoxes) waits until the operator has closed it. */
function tellFailure(text, afterCall) {
  if (!window.nativeBridge) {
    alert(text);
    return;
  }
  const box = { afterCall, holds: _closeHeld };
  _failureBoxes.add(box);
  window.nativeBridge.invoke('plugin:dialog|message', { message: String(text) })
    .catch(() => {})
    .then(() => {
      _failureBoxes.delete(box);
      letCloseGo();
    });
}

/* attachWindowClose(): the close's handler. */
function attachWindowClose() {
  window.addEventListener('somarel-window-closing', onWindowClosing);
}
