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
//   snapshot({ "run": runId, "texts": bool, "limits": limits }) -> JSON text
//     { "html": bool, "hasBody": bool, "bodyLength": int, "count": int,
//       "kinds": [[tag, type], ...],
//       "index": [int], "kind": [int], "name": [text], "value": [text],
//       "alt": [text], "checked": [0|1],
//       "frames": [{ "kind": "document", "document": {same shape} }
//                  | { "kind": "inaccessible" } | { "kind": "nothtml" }] }
//       "flags": [slot, bits, ...], "texts": [slot, field, text, ...],
//       "options": [slot, selectedIndex, [text, ...], [value, ...], ...],
//       "captcha": [[tag, name, id, class, src, alt, slot], ...],
//     Describes the top document and one level of frames (window.frames).
//     What the user sees of each form element (its view), listed only where
//     there is something to say: `flags` bits 1 = the user cannot see it,
//     2 disabled, 4 read-only, 8 required; `texts` the non-empty texts,
//     `field` saying which: 0 id, 1 autocomplete, 2 placeholder, 3 title,
//     4 aria label, 5 label, 6 the text just before it (read only when
//     "texts" is true: they cost a walk through the page around each
//     field); `options` for each select list. `captcha` lists
//     the facts of the elements that can be a captcha (at most 32; `slot` is
//     -1 for an element that is not a form element); the application
//     decides which are. Texts are capped (a hostile page cannot make the
//     snapshot carry much): 300 characters, 200 options of 200 characters.
//     `count` is the length of the document's all-elements collection; the
//     columns describe only its form elements (input, textarea, select,
//     button), `index` giving each one's position in that collection and
//     `kind` its tag and type as a position in `kinds`; the other elements
//     carry nothing the engine reads. type, alt and checked are read for
//     inputs only ("", "", 0 for the others). `html` is false when the top
//     document is not an HTML document.
//     limits: { "elements": n, "text": n, "total": n, "short": n }: at most
//     `elements` form elements over the page and its frames are described
//     (the first ones), each text carries at most `text` UTF-16 units, and
//     once `total` units are carried, each further text only `short`.
//     The form elements seen are kept under `runId` until apply() ends the
//     run; operations on other elements are refused.
//
//   apply({ "run": runId, "frames": [framePath, ...], "values": [text, ...],
//           "ops": [kind, frame, index, argument, ...], "after": bool,
//           "limits": limits })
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
    var querySelector = Document.prototype.querySelector;
    var getRootNode = Node.prototype.getRootNode;
    var compareDocumentPosition = Node.prototype.compareDocumentPosition;
    var FOLLOWING = Node.DOCUMENT_POSITION_FOLLOWING;
    var docToString = Object.prototype.toString;
    var EventCtor = Event;
    var stringify = JSON.stringify;
    var rectOf = Element.prototype.getBoundingClientRect;
    var closest = Element.prototype.closest;
    var getAttribute = Element.prototype.getAttribute;
    var contains = Node.prototype.contains;
    var substringData = CharacterData.prototype.substringData;
    var computedStyle = window.getComputedStyle;
    var getById = Document.prototype.getElementById;

    // Bounds on what a page can make the snapshot carry.
    var TEXT_LIMIT = 300;
    var TEXT_NODES = 64;      // nodes read for one text
    var OPTION_LIMIT = 200;
    var OPTION_TEXT = 200;
    var CAPTCHA_LIMIT = 32;

    var VIEW_HIDDEN = 1, VIEW_DISABLED = 2, VIEW_READONLY = 4, VIEW_REQUIRED = 8;
    var T_ID = 0, T_AUTOCOMPLETE = 1, T_PLACEHOLDER = 2, T_TITLE = 3, T_ARIA = 4, T_LABEL = 5, T_NEAR = 6;

    var runs = new Map();

    // What one call may carry (args.limits, from the application): form
    // elements over the page and its frames, units of one text, units of all
    // texts, and the units of each text once the total is spent. The page's
    // own strings are never changed; the answer carries their start only.
    var limits = null;
    function beginLimits(args) {
        var l = args.limits || {};
        limits = {
            forms: l.elements > 0 ? l.elements : 250000,
            text: l.text > 0 ? l.text : 4096,
            total: l.total > 0 ? l.total : 4000000,
            short: l.short > 0 ? l.short : 32,
            spent: 0
        };
    }
    function cut(text) {
        if (typeof text !== 'string')
            return text;
        var max = limits.spent < limits.total ? limits.text : limits.short;
        if (text.length > max)
            text = text.slice(0, max);
        limits.spent += text.length;
        return text;
    }
    function pushText(d, j, which, text) {
        d.texts.push(j, which, cut(text));
    }

    // The name attribute ("" when absent) as the form element reflects it;
    // the property is much cheaper to read than getAttribute().
    function nameOf(el) {
        return el.name;
    }

    // ---- What the user sees of a form element -------------------------

    // Elements whose text is never part of a label or of the text before a
    // field: the fields' own contents and what is not shown.
    var SKIPPED_TEXT = { select: 1, option: 1, optgroup: 1, datalist: 1, textarea: 1, script: 1, style: 1,
                         template: 1, noscript: 1, button: 0 };
    // Elements that end a line of text: the text before a field stops at one.
    var BLOCKS = { div: 1, p: 1, li: 1, ul: 1, ol: 1, dl: 1, dt: 1, dd: 1, td: 1, th: 1, tr: 1, table: 1,
                   h1: 1, h2: 1, h3: 1, h4: 1, h5: 1, h6: 1, section: 1, article: 1, header: 1, footer: 1,
                   fieldset: 1, legend: 1, form: 1, center: 1, blockquote: 1, pre: 1, hr: 1, address: 1,
                   caption: 1, nav: 1, aside: 1, main: 1, details: 1, summary: 1, figure: 1, figcaption: 1 };
    // The text before a field is not looked for beyond these.
    var NEAR_ROOTS = { form: 1, fieldset: 1, body: 1, html: 1, table: 1, tbody: 1, thead: 1, tfoot: 1,
                       tr: 1, ul: 1, ol: 1, dl: 1 };
    var NEAR_CLIMB = 3;

    function squeeze(text) {
        text = text.replace(/\s+/g, ' ').trim();
        return text.length > TEXT_LIMIT ? text.slice(0, TEXT_LIMIT) : text;
    }

    // The text of `node` without the contents of fields and scripts, read
    // from at most TEXT_NODES nodes and about TEXT_LIMIT characters.
    function rawText(node) {
        if (node.nodeType === 3)
            return substringData.call(node, 0, TEXT_LIMIT);
        if (node.nodeType !== 1 || SKIPPED_TEXT[node.localName] === 1)
            return '';
        var out = '';
        var budget = TEXT_NODES;
        var n = node.firstChild;
        while (n && budget-- > 0 && out.length < TEXT_LIMIT) {
            var t = n.nodeType;
            if (t === 3) {
                out += substringData.call(n, 0, TEXT_LIMIT);
            } else if (t === 1 && SKIPPED_TEXT[n.localName] !== 1 && n.firstChild) {
                n = n.firstChild;
                continue;
            }
            // Next in document order within `node`.
            while (n && n !== node && !n.nextSibling)
                n = n.parentNode;
            if (!n || n === node)
                break;
            n = n.nextSibling;
        }
        return out;
    }

    function textOf(node) {
        return squeeze(rawText(node));
    }

    // The text just before `el` in the same table cell, row or block: its
    // previous siblings back to the start of the line (a <br> right before
    // the field is passed over), or, when there are none, those of its
    // parent, up to the cells of the same row. `blocker` is the last field
    // before `el` in document order: text is never taken from beyond it.
    function nearText(el, blocker) {
        var node = el;
        var text = '';
        var lineBreakPassed = false;
        for (var climb = 0; climb <= NEAR_CLIMB; ++climb) {
            for (var s = node.previousSibling; s; s = s.previousSibling) {
                var t = s.nodeType;
                if (t === 3) {
                    text = rawText(s) + ' ' + text;
                    if (text.length > TEXT_LIMIT)
                        return squeeze(text);
                    continue;
                }
                if (t !== 1)
                    continue;
                var local = s.localName;
                if (local === 'br') {
                    if (text.trim() || lineBreakPassed)
                        return squeeze(text);
                    lineBreakPassed = true;
                    continue;
                }
                if (blocker && (s === blocker || contains.call(s, blocker)))
                    return squeeze(text);
                if (SKIPPED_TEXT[local] === 1)
                    continue;
                text = rawText(s) + ' ' + text;
                if (BLOCKS[local] === 1 || text.length > TEXT_LIMIT)
                    return squeeze(text);
            }
            text = squeeze(text);
            if (text)
                return text;
            var parent = node.parentElement;
            if (!parent || NEAR_ROOTS[parent.localName] === 1 || parent.localName === 'label')
                return '';
            node = parent;
        }
        return '';
    }

    // The labels of each labelled control of `doc` that names its control
    // with for=, as control -> text.
    function labelsFor(doc) {
        var byControl = new Map();
        var labels = querySelectorAll.call(doc, 'label[for]');
        for (var i = 0; i < labels.length; ++i) {
            var label = labels[i];
            var control = label.control;
            if (!control)
                continue;
            var text = textOf(label);
            if (text)
                byControl.set(control, byControl.has(control) ? squeeze(byControl.get(control) + ' ' + text) : text);
        }
        return byControl;
    }

    function labelText(el, byControl) {
        var text = byControl ? byControl.get(el) || '' : '';
        var around = closest.call(el, 'label');
        if (around && !around.htmlFor && around.control === el) {
            var own = textOf(around);
            if (own)
                text = text ? squeeze(text + ' ' + own) : own;
        }
        return text;
    }

    function ariaText(el, doc) {
        var label = getAttribute.call(el, 'aria-label');
        if (label && (label = squeeze(label)))
            return label;
        var ids = getAttribute.call(el, 'aria-labelledby');
        if (!ids)
            return '';
        var parts = ids.trim().split(/\s+/);
        var text = '';
        for (var i = 0; i < parts.length && i < 8 && text.length < TEXT_LIMIT; ++i) {
            var target = getById.call(doc, parts[i]);
            if (target)
                text += ' ' + rawText(target);
        }
        return squeeze(text);
    }

    // Hidden by its box: clipped to a pixel or less by clip or clip-path.
    function clippedAway(style) {
        var path = style.clipPath;
        if (path !== 'none') {
            var inset = /^inset\(\s*([\d.]+)%/.exec(path);
            if (inset && +inset[1] >= 50)
                return true;
            if (/^(circle|ellipse)\(\s*0(px)?[\s)]/.test(path))
                return true;
        }
        var clip = style.clip;
        if (clip !== 'auto' && (style.position === 'absolute' || style.position === 'fixed')) {
            var edges = /rect\(\s*(-?[\d.]+)px,?\s*(-?[\d.]+)px,?\s*(-?[\d.]+)px,?\s*(-?[\d.]+)px/.exec(clip);
            if (edges && (+edges[2] - +edges[4] <= 1 || +edges[3] - +edges[1] <= 1))
                return true;
        }
        return false;
    }

    // Whether an ancestor hides what it holds: transparent, or a box of a
    // pixel or less (or clipped to one) whose overflow is not shown.
    function ancestorHides(anc) {
        var style = computedStyle.call(window, anc);
        if (style.opacity === '0')
            return true;
        if (style.overflowX !== 'visible' || style.overflowY !== 'visible') {
            var r = rectOf.call(anc);
            if (r.width <= 1 || r.height <= 1)
                return true;
        }
        return clippedAway(style);
    }

    // In a document without author styles only the hidden attribute and
    // closed <details> and <dialog> elements hide a field (besides its
    // being a hidden input).
    var UNSTYLED_HIDING = '[hidden],details:not([open]),dialog:not([open])';

    function isHiddenUnstyled(el, ctx) {
        var r = rectOf.call(el);
        if (!(r.width > 0 && r.height > 0))
            return true;
        return ctx.closedDetails && inClosedDetails(el);
    }

    // Per document: what is known of the ancestors seen so far.
    function VisibilityContext(doc, texts) {
        this.texts = texts;
        // Every reason but the hidden attribute, closed details and dialogs
        // and hidden inputs is an author style: a document without any
        // (a style sheet or a style attribute) is checked much faster.
        this.styled = doc.styleSheets.length > 0 || (doc.adoptedStyleSheets || []).length > 0
            || querySelector.call(doc, '[style]') !== null;
        this.unstyledHiding = !this.styled && querySelector.call(doc, UNSTYLED_HIDING) !== null;
        var view = doc.defaultView;
        this.scrollX = view ? view.scrollX : 0;
        this.scrollY = view ? view.scrollY : 0;
        this.closedDetails = querySelector.call(doc, 'details:not([open])') !== null;
        this.hiding = new Map(); // ancestor -> it or one of its own ancestors hides
        this.root = doc.documentElement;
    }

    function hiddenByAncestors(el, ctx) {
        var chain = [];
        var anc = el.parentElement;
        var hides = false;
        while (anc && anc !== ctx.root) {
            var known = ctx.hiding.get(anc);
            if (known !== undefined) {
                hides = known;
                break;
            }
            chain.push(anc);
            anc = anc.parentElement;
        }
        // Settle the chain from the top down.
        for (var i = chain.length - 1; i >= 0; --i) {
            if (!hides)
                hides = ancestorHides(chain[i]);
            ctx.hiding.set(chain[i], hides);
        }
        return hides;
    }

    function inClosedDetails(el) {
        for (var d = closest.call(el, 'details:not([open])'); d; d = d.parentElement && closest.call(d.parentElement, 'details:not([open])')) {
            // Only the details' own summary stays shown.
            var summary = null;
            for (var c = d.firstElementChild; c; c = c.nextElementSibling) {
                if (c.localName === 'summary') {
                    summary = c;
                    break;
                }
            }
            if (!summary || !contains.call(summary, el))
                return true;
        }
        return false;
    }

    // The user cannot see `el`: not rendered (display: none here or above,
    // the hidden attribute), no width or height, wholly left of or above the
    // document's origin, visibility hidden or collapse, transparent (here or
    // above), clipped to a pixel or less, inside a box of a pixel or less
    // whose overflow is hidden, or in the closed part of a <details>.
    // A field below the window is on the page and visible.
    function isHidden(el, ctx) {
        var r = rectOf.call(el);
        if (!(r.width > 0 && r.height > 0))
            return true;
        if (r.right + ctx.scrollX <= 0 || r.bottom + ctx.scrollY <= 0)
            return true;
        var style = computedStyle.call(window, el);
        if (style.visibility !== 'visible' || style.opacity === '0' || clippedAway(style))
            return true;
        if (ctx.closedDetails && inClosedDetails(el))
            return true;
        return hiddenByAncestors(el, ctx);
    }

    // Adds the view of form element `f` (column slot `j`, input type
    // `type`) to `d`: its state always, its texts when `ctx.texts`.
    function describeView(d, j, f, local, type, doc, ctx, blocker) {
        var flags = 0;
        if (ctx.styled ? isHidden(f, ctx) : ctx.unstyledHiding ? isHiddenUnstyled(f, ctx)
                       : local === 'input' && type === 'hidden')
            flags |= VIEW_HIDDEN;
        if (local !== 'button' ? f.disabled || (ctx.disabledFieldset && closest.call(f, 'fieldset[disabled]'))
                               : f.disabled)
            flags |= VIEW_DISABLED;
        if (local === 'input' || local === 'textarea') {
            if (f.readOnly)
                flags |= VIEW_READONLY;
            if (f.required)
                flags |= VIEW_REQUIRED;
        } else if (local === 'select' && f.required) {
            flags |= VIEW_REQUIRED;
        }
        if (flags)
            d.flags.push(j, flags);
        if (local === 'select') {
            var options = f.options;
            var texts = [], values = [];
            for (var o = 0; o < options.length && o < OPTION_LIMIT; ++o) {
                var option = options[o];
                var text = squeeze(option.text);
                var value = option.value;
                texts.push(cut(text.length > OPTION_TEXT ? text.slice(0, OPTION_TEXT) : text));
                values.push(cut(value.length > OPTION_TEXT ? value.slice(0, OPTION_TEXT) : value));
            }
            d.options.push(j, f.selectedIndex, texts, values);
        }
        if (ctx.texts)
            describeTexts(d, j, f, local, doc, ctx, blocker);
    }

    // The texts that say what a field is for.
    function describeTexts(d, j, f, local, doc, ctx, blocker) {
        if (local === 'input' || local === 'textarea') {
            var placeholder = f.placeholder;
            if (placeholder)
                pushText(d, j, T_PLACEHOLDER, squeeze(placeholder));
        }
        var id = f.id;
        if (id)
            pushText(d, j, T_ID, id.length > TEXT_LIMIT ? id.slice(0, TEXT_LIMIT) : id);
        var autocomplete = getAttribute.call(f, 'autocomplete');
        if (autocomplete)
            pushText(d, j, T_AUTOCOMPLETE, squeeze(autocomplete));
        var title = f.title;
        if (title)
            pushText(d, j, T_TITLE, squeeze(title));
        var aria = ariaText(f, doc);
        if (aria)
            pushText(d, j, T_ARIA, aria);
        var label = labelText(f, ctx.labelsFor);
        if (label)
            pushText(d, j, T_LABEL, label);
        var near = nearText(f, blocker);
        if (near)
            pushText(d, j, T_NEAR, near);
    }

    // The facts of the elements of `doc` that can be a captcha, for the
    // application's captcha rule.
    var CAPTCHA_CANDIDATES = '[name*=captcha i],[id*=captcha i],[class*=captcha i],[src*=captcha i],'
        + '[alt*=captcha i],iframe[src],script[src],[class*=turnstile i]';

    function cap(t) {
        return t.length > TEXT_LIMIT ? t.slice(0, TEXT_LIMIT) : t;
    }

    function captchaFacts(doc, forms) {
        var found = querySelectorAll.call(doc, CAPTCHA_CANDIDATES);
        var out = [];
        var slotOfForm = null;
        for (var i = 0; i < found.length && out.length < CAPTCHA_LIMIT; ++i) {
            var el = found[i];
            var local = el.localName;
            if (local !== 'input' && local !== 'img' && local !== 'iframe' && local !== 'script' && local !== 'div'
                && local !== 'textarea' && local !== 'span')
                continue;
            // Scripts of the page's own (the common case) say nothing.
            var src = getAttribute.call(el, 'src') || '';
            var name = getAttribute.call(el, 'name') || '';
            var id = el.id || '';
            var cls = getAttribute.call(el, 'class') || '';
            var alt = getAttribute.call(el, 'alt') || '';
            if ((local === 'script' || local === 'iframe') && !/captcha|turnstile|challenges\./i.test(src + name + id + cls))
                continue;
            var slot = -1;
            if (local === 'input' || local === 'textarea') {
                if (!slotOfForm) {
                    slotOfForm = new Map();
                    for (var k = 0; k < forms.length; ++k)
                        slotOfForm.set(forms[k], k);
                }
                var at = slotOfForm.get(el);
                slot = at === undefined ? -1 : at;
            }
            out.push([local, cap(name), cap(id), cap(cls), cap(src), cap(alt), slot]);
        }
        return out;
    }

    // Describes one document; `keep` (optional) receives its elements and
    // the description itself.
    function describe(doc, keep, texts) {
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
        for (var c = 0, p = -1, gap = 1; c < candidates.length && forms.length < limits.forms; ++c) {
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
        limits.forms -= forms.length;
        var names = [];
        var d = {
            hasBody: !!body, bodyLength: bodyLength, count: count,
            index: index, kinds: [], kind: [], name: [], value: [], alt: [], checked: [],
            flags: [], texts: [], options: [], captcha: captchaFacts(doc, forms),
            frames: []
        };
        var ctx = new VisibilityContext(doc, texts);
        ctx.labelsFor = texts && querySelector.call(doc, 'label[for]') !== null ? labelsFor(doc) : null;
        ctx.disabledFieldset = querySelector.call(doc, 'fieldset[disabled]') !== null;
        // The last field before the current one (hidden inputs are no
        // field of the page's text).
        var blocker = null;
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
            var name = nameOf(f);
            names.push(name);
            d.name.push(cut(name));
            d.value.push(cut(f.value));
            d.alt.push(input ? cut(f.alt) : '');
            d.checked.push(input && f.checked ? 1 : 0);
            describeView(d, j, f, local, type, doc, ctx, blocker);
            if (!input || type !== 'hidden')
                blocker = f;
        }
        if (keep) {
            keep.doc = doc;
            keep.forms = forms;
            keep.names = names; // whole: the answer may carry only their start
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

    function describePage(keep, texts) {
        var top = describe(document, keep, texts);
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
            top.frames.push({ kind: 'document', document: describe(frame.doc, keptFrame, texts) });
        }
        return top;
    }

    function snapshot(args) {
        beginLimits(args);
        var keep = { frames: [] };
        var result = describePage(keep, !!args.texts);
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
        if (nameOf(el) !== kept.names[j] || (local === 'input' && el.type !== tagType[1]))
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
        if (args.after) {
            beginLimits(args);
            answer.after = describePage(null, true);
        }
        return stringify(answer);
    }

    return { snapshot: snapshot, apply: apply };
})();
