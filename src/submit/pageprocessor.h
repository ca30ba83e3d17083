// The page automation dispatcher on a real page: ProcessPage runs on a
// snapshot of a Qt WebEngine page and its changes are then made to the page
// (PageAutomation), all without waiting in a nested event loop. The caller
// gets, once, what the run said and did: the messages to show, the documents
// processed, the error that ended it, and the clicks made.
#pragma once

#include "submit/dispatcher.h"
#include "submit/webpagedocument.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWebEnginePage;

struct PageClick
{
    QList<int> frame; // frame index path; {} for the top document
    int index = -1;   // position in that document's all-elements collection
    QString name;     // the button's name and value as the run saw them
    QString value;
};

struct PageRunResult
{
    // Messages and processed documents of ProcessPage; `error` is set when a
    // document call ended the run or when the changes could not all be made
    // to the page (the page changed or went away meanwhile). Changes made
    // before the failure stay.
    ProcessResult process;
    // The clicks actually made on the page, in order.
    QList<PageClick> clicks;
    // The page right after the changes (top document and one level of
    // frames); only when asked for with After::Read and the changes were
    // attempted.
    std::shared_ptr<DocumentData> after;
    // Names of the text fields the run wrote a value into (those actually
    // changed on the page), in order, each once.
    QStringList filledFields;
    // Whether the documents the run saw hold a password field.
    bool hasPasswordField = false;
    // The changes that put back what the run changed and made (values and
    // check marks as they were before, radio buttons checked before checked
    // again), for Undo fill; see UndoPageChanges.
    QList<DocumentOp> undo;
};

using PageRunDone = std::function<void(const PageRunResult &)>;

// Runs ProcessPage(mode) on `page`. `done` is called exactly once, from the
// event loop (never from inside run-time script callbacks or this call),
// unless `receiver` is destroyed first. A null page processes nothing: an
// empty result without an error, like a browser that holds no document.
void ProcessWebPage(QWebEnginePage *page, const QString &mode, const ProcessContext &context,
                    QObject *receiver, PageRunDone done,
                    PageAutomation::After after = PageAutomation::After::Skip);

// Makes the changes of `undo` (PageRunResult::undo) to `page`, on the same
// elements if they are still there; `done` as for ProcessWebPage (the
// result's process part is empty but for an error).
void UndoPageChanges(QWebEnginePage *page, const QList<DocumentOp> &undo, QObject *receiver, PageRunDone done);

// The undo of the first `applied` of `operations`, made on the document
// `after` (its data holds the state after them).
QList<DocumentOp> undoOperations(const DocumentData &after, const QList<DocumentOp> &operations, int applied);
