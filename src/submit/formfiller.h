// The form-filling field matcher: writes the feed information into the text
// fields of one page document whose names suggest a feed address, an e-mail
// address or a category, and checks every check box and radio button.
#pragma once

#include "submit/feedinfo.h"
#include "submit/pagedocument.h"

// Fills one document (no frames are visited here; the dispatcher hands over
// each frame's document). A PageError from the document ends the routine and
// propagates; fields written before it stay written.
void FillFormFields(PageDocument &document, const FeedInfo &feed);
