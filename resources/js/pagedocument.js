// Page-document access for the submission engine.
//
// Protocol
// --------
// The application runs this file, followed by one call of the namespace
// `varembraPageDocument`, in its isolated script world (never the page's
// world): page scripts can neither see these functions nor replace the
// prototypes and constructors they use, which are this world's own.
// Every argument reaches this file as JSON data written by the application;
// no page or user text is ever part of the script source itself.
//
// A run is two calls, each one round trip; each takes one JSON object:
//
//   snapshot({ "run": runId }) -> JSON text
//     { "html": bool, "hasBody": bool, "bodyLength": int, "count": int,
//       "kinds": [[tag, type], ...],
//       "index": [int], "kind": [int], "name": [text], "value": [text],
//       "alt": [text], "checked": [0|1],
//       "frames": [{ "kind": "document", "document": {same shape} }
//                  | { "kind": "inaccessible" } | { "kind": "nothtml" }] }
//     Describes the top document and one level of frames (window.frames).
//     `count` is the length of the document's all-elements collection; the
//     columns describe only its form elements (input, textarea, select,
//     button), `index` giving each one's position in that collection and
//     `kind` its tag and type as a position in `kinds`; the other elements
//     carry nothing the engine reads. type, alt and checked are read for
//     inputs only ("", "", 0 for the others). `html` is false when the top
//     document is not an HTML document.
//     The form elements seen are kept under `runId` until apply() ends the
//     run; operations on other elements are refused.
//
//   apply({ "run": runId, "frames": [framePath, ...], "values": [text, ...],
//           "ops": [kind, frame, index, argument, ...], "after": bool })
//     -> JSON text
//     ops: four numbers per operation: kind 0 = set value (argument: position
//     in "values"), 1 = set checked (argument: 1 or 0), 2 = click; frame is
//     the position of the frame path ([] for the top document) in "frames".
//     The operations are made in order on the very elements the snapshot saw.
//     The first element that is gone or no longer what the snapshot saw (its
//     type or name changed) stops the run; operations before it stay made.
//     Answer: { "applied": int, "clicked": bool,
//               "stop": null | { "op": int, "reason": text, "detail": text },
//               "after": snapshot of the state now (when "after" is true) }
//     Reasons: "run" (the document was replaced since the snapshot), "frame"
//     (the frame's document is gone or cannot be reached), "gone",
//     "changed", "refused" (the page threw on the write or the click).
//
// Writes are made as typing would leave them: the value through the input's
// own prototype setter followed by bubbling "input" and "change" events; a
// check mark the engine sets is followed by a bubbling "change" event; a
// click is the element's own click().

/* exported varembraPageDocument */
var varembraPageDocument = (typeof varembraPageDocument === 'object' && varembraPageDocument) || (function () {
    'use strict';

    // Taken once from this world; the page's world has its own copies.
    var HTML_NS = 'http://www.w3.org/1999/xhtml';
    var inputValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    var inputChecked = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'checked').set;
    var textAreaValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
    var selectValue = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
    var click = HTMLElement.prototype.click;
    var dispatch = EventTarget.prototype.dispatchEvent;
    var byTagName = Document.prototype.getElementsByTagName;
    var querySelectorAll = Document.prototype.querySelectorAll;
    var getRootNode = Node.prototype.getRootNode;
    var compareDocumentPosition = Node.prototype.compareDocumentPosition;
    var FOLLOWING = Node.DOCUMENT_POSITION_FOLLOWING;
    var docToString = Object.prototype.toString;
    var EventCtor = Event;
    var stringify = JSON.stringify;

    var runs = new Map();

    // The name attribute ("" when absent) as the form element reflects it;
    // the property is much cheaper to read than getAttribute().
    function nameOf(el) {
        return el.name;
    }

    // Describes one document; `keep` (optional) receives its elements and
    // the description itself.
    function describe(doc, keep) {
        var body = doc.body;
        var bodyLength = body ? body.innerText.length : 0;
        // The engine finds the form elements; their positions among all
        // elements are then looked up in the (static) list of all elements,
        // touching as few of the others as possible: every element touched
        // from script costs a wrapper object.
        var all = querySelectorAll.call(doc, '*');
        var count = all.length;
        var candidates = querySelectorAll.call(doc, 'input,textarea,select,button');
        var forms = [];
        var index = [];
        for (var c = 0, p = -1, gap = 1; c < candidates.length; ++c) {
            var el = candidates[c];
            var at = locate(all, count, el, p + 1, p + gap);
            if (at < 0)
                break;
            gap = at - p;
            p = at;
            if (el.namespaceURI === HTML_NS) {
                forms.push(el);
                index.push(at);
            }
        }
        // Column-wise: flat arrays of plain values are the cheapest to
        // serialise here and to parse on the other side. Tag and type come
        // as a position in the short table `kinds` ([tag, type] pairs).
        var d = {
            hasBody: !!body, bodyLength: bodyLength, count: count,
            index: index, kinds: [], kind: [], name: [], value: [], alt: [], checked: [],
            frames: []
        };
        var kindOf = new Map();
        var lastLocal = null, lastType = null, k = -1;
        for (var j = 0; j < forms.length; ++j) {
            var f = forms[j];
            var local = f.localName;
            var input = local === 'input';
            // Inputs report their type; a textarea or select list its own
            // ("textarea", "select-one"...), for reports only.
            var type = local === 'button' ? '' : f.type;
            if (local !== lastLocal || type !== lastType) {
                var key = local + ' ' + type;
                k = kindOf.get(key);
                if (k === undefined) {
                    k = d.kinds.length;
                    kindOf.set(key, k);
                    d.kinds.push([local, type]);
                }
                lastLocal = local;
                lastType = type;
            }
            d.kind.push(k);
            d.name.push(nameOf(f));
            d.value.push(f.value);
            d.alt.push(input ? f.alt : '');
            d.checked.push(input && f.checked ? 1 : 0);
        }
        if (keep) {
            keep.doc = doc;
            keep.forms = forms;
            keep.described = d;
        }
        return d;
    }

    // Position of `el` in the document-ordered list `all` (length `count`),
    // searching from `from` on; `guess` is tried first (form fields tend to
    // come at a steady pace). Gallops forward, then bisects; -1 if absent.
    function locate(all, count, el, from, guess) {
        if (guess < count && all[guess] === el)
            return guess;
        var lo = from;
        var hi = from;
        var step = 1;
        while (hi < count) {
            var node = all[hi];
            if (node === el)
                return hi;
            if (compareDocumentPosition.call(node, el) & FOLLOWING)
                lo = hi + 1; // el comes after node
            else
                break;
            hi += step;
            step *= 2;
        }
        if (hi > count)
            hi = count;
        // all[lo - 1] precedes el; all[hi] (if any) follows it.
        while (lo < hi) {
            var mid = (lo + hi) >> 1;
            var probe = all[mid];
            if (probe === el)
                return mid;
            if (compareDocumentPosition.call(probe, el) & FOLLOWING)
                lo = mid + 1;
            else
                hi = mid;
        }
        return -1;
    }

    // Position of element `index` in the columns of `d`, or -1 when the
    // snapshot did not describe it (d.index is ascending).
    function slotOf(d, index) {
        var lo = 0, hi = d.index.length - 1;
        while (lo <= hi) {
            var mid = (lo + hi) >> 1;
            var at = d.index[mid];
            if (at === index)
                return mid;
            if (at < index)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        return -1;
    }

    // Works for documents of other frames too, where instanceof would test
    // against another window's constructors.
    function isHtml(doc) {
        return docToString.call(doc) === '[object HTMLDocument]';
    }

    // The document of frame window `win`, or a reason why there is none.
    function frameDocument(win) {
        var doc;
        try {
            doc = win.document;
        } catch (e) {
            return { kind: 'inaccessible' };
        }
        if (!doc)
            return { kind: 'inaccessible' };
        if (!isHtml(doc))
            return { kind: 'nothtml' };
        return { kind: 'document', doc: doc };
    }

    function describePage(keep) {
        var top = describe(document, keep);
        top.html = isHtml(document);
        var n = window.length;
        for (var i = 0; i < n; ++i) {
            var frame = frameDocument(window[i]);
            var keptFrame = keep ? {} : null;
            if (keep)
                keep.frames.push(keptFrame);
            if (frame.kind !== 'document') {
                top.frames.push({ kind: frame.kind });
                continue;
            }
            top.frames.push({ kind: 'document', document: describe(frame.doc, keptFrame) });
        }
        return top;
    }

    function snapshot(args) {
        var keep = { frames: [] };
        var result = describePage(keep);
        runs.set(args.run, keep);
        return stringify(result);
    }

    function fire(el, type) {
        dispatch.call(el, new EventCtor(type, { bubbles: true }));
    }

    // The kept document for a frame path, checked against what is there now.
    function keptDocument(run, path) {
        var kept = run;
        var win = window;
        for (var i = 0; i < path.length; ++i) {
            kept = kept.frames ? kept.frames[path[i]] : undefined;
            if (!kept || !kept.doc)
                return null;
            if (path[i] >= win.length)
                return null;
            win = win[path[i]];
            var now = frameDocument(win);
            if (now.kind !== 'document' || now.doc !== kept.doc)
                return null;
        }
        return kept;
    }

    function stopped(op, reason, detail) {
        return { op: op, reason: reason, detail: detail || '' };
    }

    // Makes operation k; returns null, or why the run stops there.
    function applyOne(kept, kind, index, arg, k, state) {
        if (!kept)
            return stopped(k, 'frame');
        // Only the form elements are kept: routines act on nothing else, and
        // holding every element of a large page would slow the page down.
        var seen = kept.described;
        var j = slotOf(seen, index);
        if (j < 0)
            return stopped(k, 'refused', 'not a form element');
        var el = kept.forms[j];
        // Still in the document the snapshot saw (one call: the root of a
        // removed element is no longer that document).
        if (getRootNode.call(el) !== kept.doc)
            return stopped(k, 'gone');
        // The same element object, but its name or (for an input) its type
        // may have been changed by the page since the snapshot. Its tag
        // cannot change.
        var tagType = seen.kinds[seen.kind[j]];
        var local = tagType[0];
        if (nameOf(el) !== seen.name[j] || (local === 'input' && el.type !== tagType[1]))
            return stopped(k, 'changed');
        try {
            if (kind === 0) {
                var setter = local === 'input' ? inputValue : local === 'textarea' ? textAreaValue
                    : local === 'select' ? selectValue : null;
                if (!setter)
                    return stopped(k, 'refused', 'not a field');
                var value = state.values[arg];
                if (typeof value !== 'string')
                    return stopped(k, 'refused', 'no value');
                setter.call(el, value);
                fire(el, 'input');
                fire(el, 'change');
            } else if (kind === 1) {
                if (local !== 'input')
                    return stopped(k, 'refused', 'not an input');
                var before = el.checked;
                inputChecked.call(el, arg !== 0);
                if (el.checked !== before)
                    fire(el, 'change');
            } else if (kind === 2) {
                click.call(el);
                state.clicked = true;
            } else {
                return stopped(k, 'refused', 'unknown operation');
            }
        } catch (e) {
            return stopped(k, 'refused', String(e && e.message || e));
        }
        return null;
    }

    // args.ops is flat, four numbers per operation: kind, frame (position in
    // args.frames, the list of frame paths), element index, argument
    // (position in args.values for a value; 1/0 for a check mark).
    function apply(args) {
        var ops = args.ops;
        var run = runs.get(args.run);
        runs.delete(args.run);
        var answer = { applied: 0, clicked: false, stop: null };
        if (!run || run.doc !== document) {
            if (ops.length)
                answer.stop = stopped(0, 'run');
        } else {
            var state = { values: args.values, clicked: false };
            var docs = new Array(args.frames.length);
            for (var k = 0, n = ops.length / 4; k < n; ++k) {
                var f = ops[4 * k + 1];
                var kept = docs[f];
                if (kept === undefined)
                    kept = docs[f] = args.frames[f] ? keptDocument(run, args.frames[f]) : null;
                var stop = applyOne(kept, ops[4 * k], ops[4 * k + 2], ops[4 * k + 3], k, state);
                if (stop) {
                    answer.stop = stop;
                    break;
                }
                answer.applied = k + 1;
            }
            answer.clicked = state.clicked;
        }
        if (args.after)
            answer.after = describePage(null);
        return stringify(answer);
    }

    return { snapshot: snapshot, apply: apply };
})();
