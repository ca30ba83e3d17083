// The page automation dispatcher: the one entry through which the fill,
// login and submit commands and every completed page load act on a page.
// It picks the document or documents to work on (the page, or the frames of
// a frameset page) and hands each to the routine the mode selects.
//
// It shows nothing and applies nothing itself: messages and the error come
// back in the result for the caller to show or drop, and the changes are made
// through the given document (in the application a snapshot whose recorded
// operations are applied to the real page afterwards).
#pragma once

#include "submit/feedinfo.h"
#include "submit/pagedocument.h"
#include "submit/smartmatcher.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct ProcessContext
{
    // Also says which rules fill and log in: feed.SmartFill chooses the
    // smart matcher over the name-keyword rules.
    FeedInfo feed;
    // Read anew for each login call, as the side panel's edits hold them then.
    std::function<QString()> userName;
    std::function<QString()> password;
};

struct ProcessResult
{
    // Texts for the user, in the order they arose ("Submit button not found.").
    QStringList messages;
    // The documents the routine was called on, in order, as frame index
    // paths: {} is the top document, {i} the document of top-level frame i.
    QList<QList<int>> processedDocuments;
    // Set when a document call failed and ended the run; changes made before
    // the failure stay.
    std::optional<QString> error;
    // With the smart matcher: what it decided for each field, and why, in
    // the order of the documents processed (each with its frame path).
    QList<SmartDecision> smartDecisions;
};

// mode: exactly "submit" clicks the submit button, exactly "login" fills the
// login fields and clicks, anything else (in practice "") fills the form.
// A null document does nothing.
ProcessResult ProcessPage(PageDocument *document, const QString &mode, const ProcessContext &context);
