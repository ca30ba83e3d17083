// Page-document access for a Qt WebEngine page.
//
// A routine over the page document (fill, login, submit) never talks to the
// page directly: one script call takes a snapshot of the page (top document
// and one level of frames), the routine runs on a MemoryDocument built from
// it, and the operations it recorded are applied to the page by one more
// script call, in order, on the very elements the snapshot saw. Both calls run
// in the isolated application world with their arguments passed as JSON, so
// the page's scripts can neither interfere nor be fed script text.
#pragma once

#include "submit/memorydocument.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

class QWebEnginePage;

class PageAutomation
{
public:
    using Routine = std::function<void(MemoryDocument &)>;

    struct Outcome
    {
        // False when the snapshot could not be taken, the routine threw, the
        // page went away, or applying stopped because the page had changed
        // an element since the snapshot; `error` then says why.
        bool ok = false;
        QString error;
        // Operations applied, from the first; those before a stop stay made.
        int opsApplied = 0;
        bool clicked = false; // a click was made
        // The top document and its frames right after applying, in the shape
        // of the snapshot; only with After::Read and when the apply call ran.
        std::shared_ptr<DocumentData> after;
    };
    using Done = std::function<void(const Outcome &)>;

    // Reading the page again after the changes costs a second layout of the
    // whole page (its body text), so it is done only on request.
    enum class After { Skip, Read };

    // Snapshot, routine, apply. `done` is called exactly once, after the
    // apply call (or on failure), never from inside run() itself.
    static void run(QWebEnginePage *page, Routine routine, Done done, After after = After::Skip);
};

// Most elements a snapshot turns into document data, the top document and its
// frames together; elements beyond are left out.
constexpr int MaxSnapshotElements = 300000;

// The snapshot of one document (see resources/js/pagedocument.js) as plain
// document data; frames are read one level deep.
std::shared_ptr<DocumentData> documentDataFromJson(const QJsonObject &json);
