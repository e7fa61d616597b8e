// The dialog layer: while a dialog or question is open, the page behind it takes no focus, click or key.

/* ------------------------------------------------------------------ *
 * Dialog layer
 * ------------------------------------------------------------------ */

// The open dialogs, bottom to top as they lie on the screen (by stacking
// level, then by the order of opening): {overlay, returnTo, acted}. Every
// overlay is a child of the body. Only the top one is live: every other
// child of the body is inert, so Tab and Shift+Tab go round the top
// dialog's own controls (the web view wraps at the ends of the document),
// and a dialog beneath it (the send confirmation under its report's
// preview, a report under the password prompt) waits until it is on top
// again. returnTo is the element that had the focus when the dialog
// opened; acted, whether its confirm button has acted (dialogAction).
const _dialogs = [];
// The element that last lost the focus to nothing: a button disabled while
// a native call runs loses it so, and a dialog that opens when the call
// has answered returns there.
let _lastBlurred = null;

/* keyboardControls(root): the controls in root that Tab stops at, in
** document order (frames left out). */
function keyboardControls(root) {
  return Array.from(root.querySelectorAll('button, input, select, textarea, a[href], [tabindex]'))
    .filter(c => c.tabIndex >= 0 && !c.disabled && c.type !== 'hidden' && c.getClientRects().length > 0);
}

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

/* openDialog(overlay, focusTarget): show overlay (added to the body when
** it is not in the document) as an open dialog, the top one unless one on
** a higher level is open: the rest of the page turns inert and the focus
** moves to focusTarget, else to the dialog's first control, unless it is
** inside the dialog already. A dialog that is open already stays where it
** is in the stack. */
function openDialog(overlay, focusTarget) {
  closeRemovedDialogs();
  if (!overlay.isConnected) document.body.appendChild(overlay);
  if (!_dialogs.some(d => d.overlay === overlay)) {
    let active = document.activeElement;
    if (!active || active === document.body) active = _lastBlurred && _lastBlurred.isConnected ? _lastBlurred : null;
    const entry = { overlay, returnTo: active && !overlay.contains(active) ? active : null, acted: false };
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
    const target = focusTarget || keyboardControls(overlay)[0];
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
** focused in the closed dialog, and give a dialog still open its first
** control. */
function returnFocus(closed, overlay) {
  const top = topDialog();
  const target = closed.returnTo;
  if (target && target.isConnected && (top === null || top.contains(target))) {
    target.focus();
    if (document.activeElement === target) return;
  }
  const active = document.activeElement;
  if (active && overlay.contains(active)) active.blur();
  if (top !== null && !top.contains(document.activeElement)) {
    const first = keyboardControls(top)[0];
    if (first) first.focus();
  }
}

/* regainFocus(btn): a button enabled again after a native call takes back
** the focus that it lost while disabled, unless another element took it
** meanwhile. */
function regainFocus(btn) {
  const active = document.activeElement;
  if ((!active || active === document.body) && _lastBlurred === btn && btn.isConnected) btn.focus();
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

/* attachDialogLayer(): an overlay removed from the document (the way the
** built dialogs close) closes its dialog, what is added to the body while
** a dialog is open is inert at once, and the element that lost the focus
** to nothing is noted. */
function attachDialogLayer() {
  document.addEventListener('focusout', ev => { if (!ev.relatedTarget) _lastBlurred = ev.target; }, true);
  new MutationObserver(() => {
    closeRemovedDialogs();
    applyInert();
  }).observe(document.body, { childList: true });
}
