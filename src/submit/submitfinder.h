// The submit-button finder: decides which inputs count as a form's submit
// button and clicks the last acceptable one of a document.
#pragma once

#include "submit/pagedocument.h"

#include <QString>
#include <QStringList>

// True when `upperType` (the input's type upper-cased with ASCII rules) is
// "SUBMIT" or "IMAGE" and none of that type's exclusion rows rejects the
// element: its alt text containing "Cancel" or "reset", or, for SUBMIT only,
// its value containing "no" or "back" (case-sensitive). The texts are read
// from the element afresh for every row; a PageError from a read propagates.
bool IsSubmitButton(PageElement &element, const QString &upperType);

// Clicks the last acceptable submit button of `document`. When the document
// has none, or no document is given, appends "Submit button not found." to
// `messages` for the caller to show. A PageError ends the pass before any
// click and without a message, and propagates.
void ClickSubmitButton(PageDocument *document, QStringList &messages);
