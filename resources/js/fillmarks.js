// The fill bar's marks on the page: the fields the last fill wrote are
// outlined until the user edits one (that one loses its outline) or the bar
// closes; the captcha's text field gets the focus.
//
// Runs in the application's isolated world like pagedocument.js, one call of
// the namespace `varembraFillMarks` after the definition, each with one JSON
// object:
//   mark({ "frames": [framePath, ...], "fields": [frame, index, name, ...] })
//     Outlines each field (frame: position in "frames"; index: position in
//     its document's all-elements collection; name: its name, which must
//     still match). Marks made before are removed first. -> number marked
//   clear({}) -> 0: removes every mark.
//   focus({ "frame": framePath, "index": int, "name": text }) -> 1 when the
//     field got the focus, else 0.
// The outline is the field's inline style, as it was put back afterwards:
// nothing the form sends changes.

/* exported varembraFillMarks */
var varembraFillMarks = (typeof varembraFillMarks === 'object' && varembraFillMarks) || (function () {
    'use strict';

    var querySelectorAll = Document.prototype.querySelectorAll;
    var addListener = EventTarget.prototype.addEventListener;
    var removeListener = EventTarget.prototype.removeEventListener;
    var focusElement = HTMLElement.prototype.focus;
    var removeAttribute = Element.prototype.removeAttribute;
    var getAttribute = Element.prototype.getAttribute;
    var hasAttribute = Element.prototype.hasAttribute;
    var OUTLINE = '2px solid #2f7de1';

    var marks = [];

    function documentAt(path) {
        var win = window;
        try {
            for (var i = 0; i < path.length; ++i) {
                if (path[i] >= win.length)
                    return null;
                win = win[path[i]];
            }
            return win.document || null;
        } catch (e) {
            return null;
        }
    }

    function fieldAt(all, index, name) {
        var el = all && index >= 0 && index < all.length ? all[index] : null;
        return el && el.name === name ? el : null;
    }

    function unmark(mark) {
        var style = mark.el.style;
        if (mark.outline)
            style.setProperty('outline', mark.outline, mark.priority);
        else
            style.removeProperty('outline');
        if (!mark.hadStyle && !style.length) {
            // WORKAROUND: the engine writes the style attribute back from
            // the changed style lazily, and would bring it back (empty)
            // after its removal unless it is read first.
            getAttribute.call(mark.el, 'style');
            removeAttribute.call(mark.el, 'style');
        }
        removeListener.call(mark.el, 'input', mark.listener, true);
        removeListener.call(mark.el, 'change', mark.listener, true);
    }

    function clear() {
        for (var i = 0; i < marks.length; ++i)
            unmark(marks[i]);
        marks = [];
        return 0;
    }

    function mark(args) {
        clear();
        var all = [];
        for (var f = 0; f < args.frames.length; ++f) {
            var doc = documentAt(args.frames[f]);
            all.push(doc ? querySelectorAll.call(doc, '*') : null);
        }
        var fields = args.fields;
        for (var k = 0; k + 2 < fields.length; k += 3) {
            var el = fieldAt(all[fields[k]], fields[k + 1], fields[k + 2]);
            if (!el)
                continue;
            var entry = {
                el: el,
                hadStyle: hasAttribute.call(el, 'style'),
                outline: el.style.getPropertyValue('outline'),
                priority: el.style.getPropertyPriority('outline')
            };
            // Only the user's own edits take the mark away.
            entry.listener = (function (m) {
                return function (event) {
                    if (!event.isTrusted)
                        return;
                    var at = marks.indexOf(m);
                    if (at < 0)
                        return;
                    marks.splice(at, 1);
                    unmark(m);
                };
            })(entry);
            el.style.setProperty('outline', OUTLINE, 'important');
            addListener.call(el, 'input', entry.listener, true);
            addListener.call(el, 'change', entry.listener, true);
            marks.push(entry);
        }
        return marks.length;
    }

    function focus(args) {
        var doc = documentAt(args.frame);
        var el = doc ? fieldAt(querySelectorAll.call(doc, '*'), args.index, args.name) : null;
        if (!el)
            return 0;
        focusElement.call(el);
        return 1;
    }

    // How many fields are outlined now (for tests).
    function count() {
        return marks.length;
    }

    return { mark: mark, clear: clear, focus: focus, count: count };
})();
