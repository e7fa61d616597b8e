// Shared helpers of every part: values as text, elements by id, new elements, the page's own question, a painted frame.
'use strict';

/* ------------------------------------------------------------------ *
 * Shared helpers
 * ------------------------------------------------------------------ */

/* asText(v): v as text: empty text for null or undefined, and for a value
** that cannot be made text (an object whose toString is no function, as a
** stored draft may hold), so that such a value reads as empty text instead
** of breaking every later use. */
function asText(v) {
  if (typeof v === 'string') return v;
  if (v == null) return '';
  try {
    return String(v);
  } catch (e) {
    return '';
  }
}

/* objectOf(v): v when it is a plain object, else an empty object. */
function objectOf(v) {
  return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
}

/* isPresent(v): not missing, null, false, the number 0 or empty text. */
function isPresent(v) {
  return v !== undefined && v !== null && v !== false && v !== 0 && v !== '';
}

/* errorMessage(e): an error's message when it has one, else its text. */
function errorMessage(e) {
  return e && typeof e.message === 'string' && e.message !== '' ? e.message : String(e);
}

/* val(id): the value of element id, or empty text when it does not exist. */
function val(id) {
  const el = document.getElementById(id);
  return el ? el.value : '';
}

/* setVal(id, v): set the value of element id (numbers as plain decimal text);
** nothing when it does not exist. */
function setVal(id, v) {
  const el = document.getElementById(id);
  if (el) el.value = v;
}

/* setText(id, t): set the plain text of element id; nothing when it does
** not exist. */
function setText(id, t) {
  const el = document.getElementById(id);
  if (el) el.textContent = t;
}

/* el(tag, opts, ...children): a new element. opts: id, cls, css (inline
** style text), text (plain text); children are nodes or texts, texts added
** as text nodes, never as markup. */
function el(tag, opts, ...children) {
  const node = document.createElement(tag);
  const o = opts || {};
  if (o.id) node.id = o.id;
  if (o.cls) node.className = o.cls;
  if (o.css) node.style.cssText = o.css;
  if (o.text !== undefined) node.textContent = String(o.text);
  for (const child of children) {
    if (child != null) node.append(child);
  }
  return node;
}

/* button(text, cls, onClick): a plain button. */
function button(text, cls, onClick) {
  const b = el('button', { cls, text });
  b.type = 'button';
  if (onClick) b.addEventListener('click', onClick);
  return b;
}

/* askInOverlay(ids, title, message, confirmText): the page's own question
** above every dialog: a title, a message (texts and nodes), "Cancelar" and
** a red confirm button; ids names the overlay and its two buttons
** ({overlay, cancel, confirm}; escapeCancels: Escape means "Cancelar").
** Settles to true on the confirm button, false on "Cancelar" (each answers
** once); a click beside the box does nothing. While it is open the page
** beneath takes no keys. */
function askInOverlay(ids, title, message, confirmText) {
  return new Promise(resolve => {
    const buttonCss = 'flex:1;padding:9px;border:none;border-radius:6px;color:#fff;font-weight:600;cursor:pointer;';
    const cancel = button('Cancelar', '');
    cancel.id = ids.cancel;
    cancel.style.cssText = buttonCss + 'background:#888;';
    const confirmBtn = button(confirmText, '');
    confirmBtn.id = ids.confirm;
    confirmBtn.style.cssText = buttonCss + 'background:#c0272d;';
    const overlay = el('div', { id: ids.overlay, css: 'position:fixed;inset:0;background:rgba(0,0,0,0.5);' +
        'z-index:999999;display:flex;align-items:center;justify-content:center;' },
      el('div', { css: 'background:#fff;width:340px;border-radius:10px;padding:28px;text-align:center;' },
        el('div', { css: 'font-size:20px;margin-bottom:10px;', text: title }),
        el('p', { css: 'font-size:13px;color:#555;margin-bottom:18px;line-height:1.5;' }, ...message),
        el('div', { css: 'display:flex;gap:10px;justify-content:center;' }, cancel, confirmBtn)));
    const answer = yes => dialogAction(overlay, () => { overlay.remove(); resolve(yes); });
    cancel.addEventListener('click', answer(false));
    confirmBtn.addEventListener('click', answer(true));
    // The focus is always inside the open question: its keys reach it.
    if (ids.escapeCancels) {
      const cancelled = answer(false);
      overlay.addEventListener('keydown', ev => {
        if (ev.key !== 'Escape') return;
        ev.preventDefault();
        cancelled();
      });
    }
    openDialog(overlay);
  });
}

/* nextPaint(): resolves once the window has painted what was just changed:
** two animation frames of the page, then 100 ms for the window to draw the
** frame on its own clock (the page's frames run ahead of it); at most
** 400 ms in all, for a window that paints none. A native command holds the
** window while it runs, so a busy state shows only when it was painted
** before the call. */
function nextPaint() {
  return new Promise(resolve => {
    const timer = setTimeout(resolve, 400);
    requestAnimationFrame(() => requestAnimationFrame(() => {
      clearTimeout(timer);
      setTimeout(resolve, 100);
    }));
  });
}
