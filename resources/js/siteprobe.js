// Read-only facts for the site check, run in the application's isolated
// script world: the page's title, some of its text and the form controls of
// the page and its frames (the captcha facts come with the page snapshot).
// Nothing on the page is written, clicked or sent. The value of the file is
// its answer, as JSON text:
//
//   { "href": text, "title": text, "text": text,
//     "controls": [[framePath, tag, type, name], ...],
//     "refresh": null | { "delay": seconds, "url": absolute address } }
//
// `refresh` is the page's own <meta http-equiv="refresh"> with an address.
//
// Frames are read one level deep, like the fill reads them; a frame of
// another origin gives nothing.
(function () {
    'use strict';
    var TEXT_LIMIT = 20000;
    var answer = { href: String(location.href), title: String(document.title || ''), text: '', controls: [] };

    function attr(el, name) {
        var v = el.getAttribute(name);
        return v === null ? '' : String(v);
    }

    function read(doc, path) {
        var body = doc.body;
        if (body && answer.text.length < TEXT_LIMIT)
            answer.text += String(body.innerText || body.textContent || '').slice(0, TEXT_LIMIT) + '\n';
        var controls = doc.querySelectorAll('input,textarea,select,button');
        for (var j = 0; j < controls.length; ++j) {
            var c = controls[j];
            var tag = String(c.localName || '');
            answer.controls.push([path, tag, String(c.type || tag).toLowerCase(), attr(c, 'name')]);
        }
    }

    function refreshOf(doc) {
        var metas = doc.querySelectorAll('meta[http-equiv]');
        for (var i = 0; i < metas.length; ++i) {
            if (String(metas[i].httpEquiv).toLowerCase() !== 'refresh')
                continue;
            var m = /^\s*(\d+(?:\.\d*)?)\s*(?:[;,]\s*(?:url\s*=\s*)?(['"]?)(.*?)\2\s*)?$/i.exec(String(metas[i].content));
            if (!m || !m[3])
                return null;
            try {
                return { delay: parseFloat(m[1]), url: new URL(m[3], doc.baseURI).href };
            } catch (e) {
                return null;
            }
        }
        return null;
    }

    answer.refresh = refreshOf(document);
    read(document, []);
    for (var f = 0; f < window.length; ++f) {
        var doc = null;
        try {
            doc = window[f].document;
        } catch (e) {
            doc = null;
        }
        if (doc && doc.documentElement)
            read(doc, [f]);
    }
    return JSON.stringify(answer);
})();
