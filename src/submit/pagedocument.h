// The page document: the few operations the submission engine uses on a page
// or on one of its frames. Implementations: MemoryDocument (plain data, also
// the snapshot of a real page) and the Qt WebEngine snapshot/apply runner.
//
// Failure semantics: a failed interface query (an element that is not an
// input, a frame without a window or HTML document) is reported by the
// return value and the caller skips the object; every other failure throws
// PageError, which ends the running routine and keeps the changes made so far.
#pragma once

#include "core/apperror.h"

#include <QString>
#include <QStringList>

// What the user sees of a form element beyond its name and type, read once by
// the page snapshot. The defaults describe a visible, enabled field without
// any label.
struct ElementView
{
    QString tag;          // lower-case tag name: input, textarea, select, button
    QString id;
    QString autocomplete; // the attribute as written (tokens, any case)
    QString placeholder;
    QString title;
    QString ariaLabel;    // aria-label, else the text of the aria-labelledby elements
    QString label;        // the text of its <label> (by for= or around it)
    QString nearText;     // the text just before it in the same cell, row or block
    bool visible = true;  // the user can see it (rendered, not transparent, on the page)
    bool disabled = false;
    bool readOnly = false;
    bool required = false;
    QStringList optionTexts;  // <select>: each option's text, in order
    QStringList optionValues; // <select>: each option's value
    int selectedIndex = -1;   // <select>: the selected option, -1 for none
};

class PageError : public AppError
{
public:
    using AppError::AppError;
};

class PageElement
{
public:
    virtual ~PageElement() = default;
    // The input-element query: true only for <input> elements.
    virtual bool isInput() const = 0;
    // The input's type as the page reports it ("text" when missing or unknown).
    virtual QString type() const = 0;
    // The name attribute, empty when absent.
    virtual QString name() const = 0;
    virtual void setValue(const QString &value) = 0;
    virtual void setChecked(bool checked) = 0;
    // Late-bound property read by name ("alt", "value", "checked": "true"
    // or "false").
    virtual QString property(const QString &name) const = 0;
    // Late-bound "click": acts as the user's click.
    virtual void click() = 0;
    // Labels, visibility and state as the snapshot saw them.
    virtual ElementView view() const = 0;
};

class PageDocument
{
public:
    virtual ~PageDocument() = default;
    // Length of the body's text in UTF-16 units; throws when there is no body.
    virtual int bodyTextLength() const = 0;
    // Number of top-level frames.
    virtual int frameCount() const = 0;
    // Frame i's document; nullptr when the frame offers no window or no HTML
    // document (skip it); throws PageError when the document cannot be had.
    virtual PageDocument *frameDocument(int index) = 0;
    // The collection of all elements, in document order.
    virtual int elementCount() const = 0;
    virtual PageElement *element(int index) = 0;
    // The captcha hand-off: the document holds a captcha, and the position
    // of the captcha's text field (-1 for none).
    virtual bool hasCaptcha() const { return false; }
    virtual int captchaField() const { return -1; }
};
