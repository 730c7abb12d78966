/*
 * Everything the native side needs from a page goes through one object, window.kvEditor, which it
 * calls with short expressions, while listeners in the page post tagged strings back: ready, blur,
 * key:X, keyup:N and paste:markup. A change made natively runs mark, html, setBody and restore in
 * that order; the two markers are elements, so they travel inside the markup and the selection
 * outlives the replacement of the body. The ready message is posted last, once the object and the
 * listeners exist, so the native side can call in as soon as it arrives.
 */
#pragma once
// The script of ours that each page of the editor runs (the page's own never
// do): it marks and restores the selection around the editor's changes,
// runs the tool bar's commands, and reports key presses, pastes, the loss of
// focus and readiness through the message handler kEditorBridgeHandler.
inline constexpr const wchar_t* kEditorBridgeHandler = L"kveditor";

// The end marker goes in first because inserting at the start first would shift the end's offset.
// restore finishes with unmark, so a marker without its partner is removed too. state packs three
// answers into bits: 1 supported, 2 enabled, 4 on, so active bold gives 7. insert takes lastChild
// before insertNode, which empties the fragment; otherwise the caret would have no node to follow.
// Pasted plain text is escaped through textContent, so "a<b" and "c" on two lines become
// a&lt;b<br>c. The key and paste listeners cancel the browser's own action, leaving the native
// side to act.
inline constexpr const wchar_t* kEditorBridgeScript =
    LR"js((function () {
  var post = function (m) { window.webkit.messageHandlers.kveditor.postMessage(m); };
  var editing = function () { return document.designMode === 'on'; };
  window.kvEditor = {
    mark: function () {
      var s = window.getSelection();
      if (!s.rangeCount) return 0;
      var r = s.getRangeAt(0);
      var sc = r.startContainer, so = r.startOffset;
      var end = r.cloneRange();
      end.collapse(false);
      end.insertNode(document.createElement('kvselend'));
      // The start stays valid: the end's insertion splits nothing before it.
      var start = document.createRange();
      start.setStart(sc, so);
      start.collapse(true);
      start.insertNode(document.createElement('kvselstart'));
      return 1;
    },
    unmark: function () {
      document.querySelectorAll('kvselstart,kvselend').forEach(function (n) { n.remove(); });
    },
    restore: function () {
      var b = document.querySelector('kvselstart'), e = document.querySelector('kvselend');
      if (b && e) {
        var r = document.createRange();
        r.setStartAfter(b);
        r.setEndBefore(e);
        var s = window.getSelection();
        s.removeAllRanges();
        s.addRange(r);
      }
      window.kvEditor.unmark();
    },
    html: function () { return document.documentElement.outerHTML; },
    setBody: function (h) { document.body.innerHTML = h; },
    exec: function (cmd, value) { return document.execCommand(cmd, false, value) ? 1 : 0; },
    // Cleaned markup in place of the selection, the caret behind it: a
    // range insertion, which stays quick for a large paste where the
    // editing command re-renders step by step.
    insert: function (h) {
      var s = window.getSelection();
      if (!s.rangeCount) {
        document.body.insertAdjacentHTML('beforeend', h);
        return 1;
      }
      var r = s.getRangeAt(0);
      r.deleteContents();
      var f = r.createContextualFragment(h);
      var last = f.lastChild;
      r.insertNode(f);
      if (last) {
        r.setStartAfter(last);
        r.collapse(true);
        s.removeAllRanges();
        s.addRange(r);
      }
      return 1;
    },
    state: function (cmd) {
      return (document.queryCommandSupported(cmd) ? 1 : 0) | (document.queryCommandEnabled(cmd) ? 2 : 0) |
             (document.queryCommandState(cmd) ? 4 : 0);
    },
    design: function (on) { document.designMode = on ? 'on' : 'off'; return document.designMode; },
    rect: function (selector) {
      var n = document.querySelector(selector);
      if (!n) return '';
      var r = n.getBoundingClientRect();
      return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)].join(',');
    }
  };
  document.addEventListener('keydown', function (ev) {
    if (!editing() || !ev.ctrlKey || ev.shiftKey || ev.altKey || ev.key.length !== 1) return;
    var k = ev.key.toUpperCase();
    if ('HNORST'.indexOf(k) < 0) return;
    ev.preventDefault();
    ev.stopPropagation();
    post('key:' + k);
  }, true);
  document.addEventListener('keyup', function (ev) { if (editing()) post('keyup:' + ev.keyCode); }, true);
  document.addEventListener('paste', function (ev) {
    if (!editing()) return;
    var d = ev.clipboardData;
    var h = d.getData('text/html');
    if (!h) {
      var t = document.createElement('div');
      t.textContent = d.getData('text/plain');
      h = t.innerHTML.split('\n').join('<br>');
    }
    ev.preventDefault();
    post('paste:' + h);
  }, true);
  window.addEventListener('blur', function () { post('blur'); });
  post('ready');
})();)js";
