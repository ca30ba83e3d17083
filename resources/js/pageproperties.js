// What the page Properties dialog shows about the document in a tab.
// Runs once per dialog in the application world and returns
// {contentType, characterSet, lastModified, size}; size is the document's
// body in bytes, or -1 where the engine does not know it (pages from the
// cache, "about:" pages).
(function () {
    var size = -1;
    try {
        var nav = performance.getEntriesByType('navigation');
        if (nav.length > 0 && nav[0].decodedBodySize > 0)
            size = nav[0].decodedBodySize;
    } catch (e) {
        size = -1;
    }
    return {
        contentType: document.contentType || '',
        characterSet: document.characterSet || '',
        lastModified: document.lastModified || '',
        size: size
    };
})();
