// Every message box of the program goes through this one small interface, so
// that tests can read the texts and give the answers.
#pragma once

#include <QString>

class QWidget;

class MessageSink
{
public:
    virtual ~MessageSink() = default;
    // A plain message: the text and an OK button.
    virtual void inform(const QString &text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool confirm(const QString &text) = 0;
    // The application's general error report: shows an error's text.
    virtual void error(const QString &text) = 0;
};

// The application-wide sink: message boxes over the active window unless a
// test installed its own. Passing nullptr restores the message boxes.
MessageSink &messages();
void setMessageSink(MessageSink *sink);

// Shows an exception's text through the general error report.
void reportError(const QString &text);
