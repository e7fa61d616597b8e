// The dialog layer: while a dialog or question is open, the page behind it takes no focus, click or key.

/* ------------------------------------------------------------------ *
 * Dialog layer
 * ------------------------------------------------------------------ */

// The open dialogs, bottom to top as they lie on the screen (by stacking
// level, then by the order of opening): {overlay, returnTo, acted,
// pressRun}. Every overlay is a child of the body. Only the top one is
// live: every other child of the body is inert, so Tab and Shift+Tab go
// round the top dialog's own controls (the web view wraps at the ends of
// the document), and a dialog beneath it (the send confirmation under its
// report's preview, a report under the password prompt) waits until it is
// on top again. returnTo is the element that had the focus when the dialog
// opened; acted, whether its confirm button has acted (dialogAction);
// pressRun, the run of mouse presses going on when it opened.
const _dialogs = [];
// The number of the latest run of mouse presses: a press that is not the
// second (or later) press of a double click starts a new run. The second
// press of a double click whose first press opened a dialog belongs to a
// run that began before the dialog was there.
let _pressRun = 0;
// The element that last lost the focus to nothing: a button disabled while
// a native call runs loses it so, and a dialog that opens when the call
// has answered returns there.
let _lastBlurred = null;
// The buttons held now (holdButton), each with whether the focus is owed
// to it when its hold ends: it had the focus as the hold began, or a dialog
// closed meanwhile that would have given it back. WebKit takes the focus
// from a disabled button at its next rendering, which a busy machine may
// put before or after a dialog that opens during the hold: what is owed
// does not depend on which.
const _held = new Map();

/* stackingLevel(overlay): the overlay's z-index as a number (0 for auto). */
function stackingLevel(overlay) {
  return Number(getComputedStyle(overlay).zIndex) || 0;
}

/* topDialog(): the overlay of the top open dialog, or null. */
function topDialog() {
  return _dialogs.length ? _dialogs[_dialogs.length - 1].overlay : null;
}

/* applyInert(): every child of the body but the top dialog inert; none
** while no dialog is open. */
function applyInert() {
  const top = topDialog();
  for (const child of document.body.children) child.inert = top !== null && child !== top;
}

/* dialogBox(overlay): the element that takes the focus when the dialog
** comes up: the overlay's first element child (its box; the print
** preview's frame), made focusable from script but left out of the Tab
** order. Enter and Space do nothing there, so a key pressed twice on the
** button that opened the dialog acts on none of its controls; Tab goes on
** to its first control. */
function dialogBox(overlay) {
  const box = overlay.firstElementChild;
  if (box && !box.hasAttribute('tabindex') && box.tabIndex < 0) box.tabIndex = -1;
  return box;
}

/* openDialog(overlay, focusTarget): show overlay (added to the body when
** it is not in the document) as an open dialog, the top one unless one on
** a higher level is open: the rest of the page turns inert and the focus
** moves to focusTarget, else to the dialog's box (dialogBox), unless it is
** inside the dialog already. A dialog that is open already stays where it
** is in the stack. */
function openDialog(overlay, focusTarget) {
  closeRemovedDialogs();
  if (!overlay.isConnected) document.body.appendChild(overlay);
  if (!_dialogs.some(d => d.overlay === overlay)) {
    let active = document.activeElement;
    if (!active || active === document.body) active = _lastBlurred && _lastBlurred.isConnected ? _lastBlurred : null;
    const entry = { overlay, returnTo: active && !overlay.contains(active) ? active : null, acted: false,
      pressRun: _pressRun };
    // One that opens beneath a dialog on a higher level (an answer that
    // came while a question was asked) goes in under it and, once that
    // closes, sends the focus back where that would have.
    const level = stackingLevel(overlay);
    const above = _dialogs.findIndex(d => stackingLevel(d.overlay) > level);
    if (above < 0) _dialogs.push(entry);
    else {
      entry.returnTo = _dialogs[above].returnTo;
      _dialogs.splice(above, 0, entry);
    }
  }
  applyInert();
  if (topDialog() === overlay && !overlay.contains(document.activeElement)) {
    const target = focusTarget || dialogBox(overlay);
    if (target) target.focus();
  }
}

/* closeDialog(overlay): overlay has been hidden or removed: it leaves the
** stack, the page beneath takes keys again, and when it was the top one
** the focus goes back where it was when it opened. Dialogs opened from
** inside it return, when they close, where it would have. Nothing when it
** is not open. */
function closeDialog(overlay) {
  const i = _dialogs.findIndex(d => d.overlay === overlay);
  if (i < 0) return;
  const [closed] = _dialogs.splice(i, 1);
  for (const d of _dialogs.slice(i)) {
    if (d.returnTo && overlay.contains(d.returnTo)) d.returnTo = closed.returnTo;
  }
  applyInert();
  if (i === _dialogs.length) returnFocus(closed, overlay);
}

/* returnFocus(closed, overlay): after the top dialog closed, focus its
** return element when that can take the focus now; else leave nothing
** focused in the closed dialog, and give a dialog still open its box. */
function returnFocus(closed, overlay) {
  const top = topDialog();
  const target = closed.returnTo;
  if (target && target.isConnected && (top === null || top.contains(target))) {
    target.focus();
    if (document.activeElement === target) return;
    // A held button takes it when its hold ends (holdButton).
    if (_held.has(target)) _held.get(target).owed = true;
  }
  const active = document.activeElement;
  if (active && overlay.contains(active)) active.blur();
  if (top !== null && !top.contains(document.activeElement)) {
    const box = dialogBox(top);
    if (box) box.focus();
  }
}

/* holdButton(btn, busyText): hold btn through a native call: disabled and
** showing busyText (its own text when busyText is null). -> release(),
** which gives it back (enabled, its own text) and, when the focus is owed
** to it (_held) and no other element has taken the focus meanwhile, the
** focus. Holding a button held already answers a release that does
** nothing. */
function holdButton(btn, busyText) {
  if (_held.has(btn)) return () => {};
  const idle = btn.textContent;
  const hold = { owed: document.activeElement === btn };
  _held.set(btn, hold);
  btn.disabled = true;
  if (busyText != null) btn.textContent = busyText;
  return () => {
    _held.delete(btn);
    btn.disabled = false;
    if (busyText != null) btn.textContent = idle;
    const active = document.activeElement;
    if ((!active || active === document.body) && hold.owed && btn.isConnected) btn.focus();
  };
}

/* whileHeld(btn, busyText, call): run a native call (a function answering
** its promise) with btn held (holdButton) from a painted frame before the
** call until it settles. Answers what the call does. */
async function whileHeld(btn, busyText, call) {
  const release = holdButton(btn, busyText);
  try {
    await nextPaint();
    return await call();
  } finally {
    release();
  }
}

/* closeRemovedDialogs(): close the open dialogs whose overlay has left the
** document, lowest first (so that return elements pass upwards). */
function closeRemovedDialogs() {
  for (const d of _dialogs.filter(entry => !entry.overlay.isConnected)) closeDialog(d.overlay);
}

/* dialogAction(overlay, action): a handler for a dialog's button that runs
** action once per opening of the dialog, and only while the dialog is the
** top one: pressing its confirm button again (Enter twice) does nothing. */
function dialogAction(overlay, action) {
  return function (...args) {
    const top = _dialogs[_dialogs.length - 1];
    if (!top || top.overlay !== overlay || top.acted) return undefined;
    top.acted = true;
    return action.apply(this, args);
  };
}

/* closeOnClickBeside(overlay, close): a click on the overlay beside the
** dialog's box runs close, when its press began there while the dialog was
** open: not the second press of a double click whose first opened the
** dialog, nor a release beside the box of a press that began in it or
** before the dialog opened. */
function closeOnClickBeside(overlay, close) {
  let pressedBeside = false;
  overlay.addEventListener('mousedown', ev => {
    const open = _dialogs.find(d => d.overlay === overlay);
    pressedBeside = ev.target === overlay && open !== undefined && _pressRun > open.pressRun;
  });
  overlay.addEventListener('click', ev => {
    const beside = pressedBeside && ev.target === overlay;
    pressedBeside = false;
    if (beside) close();
  });
}

/* attachDialogLayer(): an overlay removed from the document (the way the
** built dialogs close) closes its dialog, what is added to the body while
** a dialog is open is inert at once, and the element that lost the focus
** to nothing is noted, and so is each new run of mouse presses. A press on
** an open dialog's backdrop leaves the focus where it is (the second press
** of a double click would take it off the box to nothing). */
function attachDialogLayer() {
  document.addEventListener('focusout', ev => { if (!ev.relatedTarget) _lastBlurred = ev.target; }, true);
  document.addEventListener('mousedown', ev => {
    if (ev.detail <= 1) _pressRun++;
    if (_dialogs.some(d => d.overlay === ev.target)) ev.preventDefault();
  }, true);
  new MutationObserver(() => {
    closeRemovedDialogs();
    applyInert();
  }).observe(document.body, { childList: true });
}
