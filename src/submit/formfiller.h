// The form-filling field matcher: writes the feed information into the text
// fields of one page document whose names suggest a feed address, an e-mail
// address or a category, and checks every check box and radio button. A
// field the user cannot see is never written or ticked (it is reported as
// skipped).
#pragma once

#include "submit/feedinfo.h"
#include "submit/pagedocument.h"

class FillLog;

// Fills one document (no frames are visited here; the dispatcher hands over
// each frame's document). A PageError from the document ends the routine and
// propagates; fields written before it stay written. `log`, when given,
// hears of every field written, ticked or skipped as invisible.
void FillFormFields(PageDocument &document, const FeedInfo &feed, FillLog *log = nullptr);

// The keyword of the name-keyword rules that decides a text field of this
// name ("" for none).
QString FillKeywordOf(const QString &fieldName);
