// The fill's marks on a page (resources/js/fillmarks.js, run in the
// application's isolated world): the written fields outlined until the user
// edits them or the marks are cleared, and the focus on the captcha's text
// field. Nothing waits for the page.
#pragma once

#include "submit/fillreport.h"

#include <QString>

#include <functional>

class QWebEnginePage;

namespace fillmarks {

// Outlines the fields `report` says were written (marks made before go).
void mark(QWebEnginePage *page, const FillReport &report);
void clear(QWebEnginePage *page);
// Gives `field` the focus within the page.
void focus(QWebEnginePage *page, const FilledFieldRef &field);
// The script text that defines the namespace and calls `function` with the
// JSON argument (for tests that read the marks: "count", "{}").
QString scriptCall(const QString &function, const QByteArray &jsonArgument);

} // namespace fillmarks
