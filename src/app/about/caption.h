// The main window's caption: the current page's title and the product title,
// cut to what the window's width can show.
#pragma once

#include <QString>

class QFontMetrics;

// hasCurrentTab: whether a tab is current (its title is used even when empty).
// outerWidth: the window's frame width in pixels. charWidth: the width of "W"
// in the window's font. The text is cut by the bytes of its UTF-8 form and
// never inside a character.
QString composeCaption(bool hasCurrentTab, const QString &title, int outerWidth, int charWidth);
QString composeCaption(bool hasCurrentTab, const QString &title, int outerWidth, const QFontMetrics &fm);
