// Whether a document's bytes are in the encoding it declares, and its text.
// An XML reader given mismatched bytes stops at the first bad byte with a
// vague message; a feed check wants to say what is wrong and still read the
// rest, so the bytes are checked and decoded here first.
#pragma once

#include <QByteArray>
#include <QString>

struct DecodedDocument
{
    QString encoding; // as declared (or "UTF-8" by default), for messages
    QString text;     // the decoded text; wrong bytes become U+FFFD
    QString problem;  // empty when the bytes match the declared encoding
};

// `httpCharset` is the charset parameter of the answer's Content-Type; it is
// used only when the document itself declares nothing.
DecodedDocument decodeXmlDocument(const QByteArray &bytes, const QByteArray &httpCharset = {});

// The charset parameter of a Content-Type value, lower case; empty if none.
QByteArray charsetOf(const QByteArray &contentType);
