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
#include "submit/fillreport.h"
#include "submit/pagedocument.h"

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
    // Submit form on a page whose captcha text field is empty clicks only
    // when this is set (the user said to submit anyway).
    bool submitDespiteEmptyCaptcha = false;
    // With the name-keyword rules, asked before the fill of each document:
    // how many of its fields the smart matcher would decide differently
    // (changing nothing). Unset: not asked (the fill report says 0). It
    // reads the fields' labels, so the page snapshot then reads them too.
    std::function<int(PageDocument &, const FeedInfo &)> smartWouldDiffer;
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
    // What the fill or login did (empty for a submit run).
    FillReport fill;
    // Submit form found the captcha's text field empty and clicked nothing
    // (see ProcessContext::submitDespiteEmptyCaptcha).
    bool captchaEmpty = false;
};

// The question Submit form asks on a page whose captcha field is empty.
QString emptyCaptchaQuestion();

// mode: exactly "submit" clicks the submit button (unless the captcha's text
// field is empty), exactly "login" fills the login fields and clicks,
// anything else (in practice "") fills the form.
// A null document does nothing.
ProcessResult ProcessPage(PageDocument *document, const QString &mode, const ProcessContext &context);
