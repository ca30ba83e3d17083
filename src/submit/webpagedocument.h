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
    // whole page (its body text), so it is done only on request. The page
    // read afterwards carries every text of the elements' views.
    enum class After { Skip, Read };
    // The texts that say what each field is for (ElementView: id,
    // autocomplete, placeholder, title, aria label, label, the text before
    // it) cost a walk through the page around every field: the snapshot
    // reads them only when asked. Visibility, state and the options of
    // selection lists are always read.
    enum class Texts { Skip, Read };

    // Snapshot, routine, apply. `done` is called exactly once, after the
    // apply call (or on failure), never from inside run() itself. A page
    // that has not answered both calls within the run time-out (its script
    // thread busy or blocked) gets the run abandoned: `done` then reports
    // that, and the page's late answers are dropped.
    static void run(QWebEnginePage *page, Routine routine, Done done, After after = After::Skip,
                    Texts texts = Texts::Skip);

    static constexpr int DefaultRunTimeoutMs = 30000;
    // For the runs started from now on; at least 1 ms.
    static void setRunTimeout(int milliseconds);
    static int runTimeout();
};

// What a snapshot carries is bounded, whatever the page holds; the page
// script gets these limits with each call, and reading the answer applies
// them again:
// - the elements of the top document and its frames together (beyond are
//   left out);
constexpr int MaxSnapshotElements = 250000;
// - each text (name, value, label...) in UTF-16 code units: its start only;
constexpr int MaxSnapshotText = 4096;
// - all texts together: once these are spent, each further text carries
//   only its first ShortSnapshotText units.
constexpr int MaxSnapshotTextTotal = 4000000;
constexpr int ShortSnapshotText = 32;

// The snapshot of one document (see resources/js/pagedocument.js) as plain
// document data; frames are read one level deep.
std::shared_ptr<DocumentData> documentDataFromJson(const QJsonObject &json);
