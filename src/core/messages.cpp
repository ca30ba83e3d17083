/*
 * Routes messages to a replaceable sink. While no sink is installed, messages() returns a built-in
 * one that shows Qt message boxes over the active window, titled with the application title.
 * setMessageSink stores the pointer without taking ownership, so an installed sink must outlive
 * its use.
 */
#include "core/messages.h"

#include "core/appinfo.h"

#include <QApplication>
#include <QMessageBox>

namespace {

class DialogMessageSink : public MessageSink
{
public:
    void inform(const QString &text) override
    {
        QMessageBox::information(QApplication::activeWindow(), appinfo::ApplicationTitle, text);
    }
    bool confirm(const QString &text) override
    {
        return QMessageBox::question(QApplication::activeWindow(), appinfo::ApplicationTitle, text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    }
    void error(const QString &text) override
    {
        QMessageBox::critical(QApplication::activeWindow(), appinfo::ApplicationTitle, text);
    }
};

DialogMessageSink g_dialogs;
MessageSink *g_sink = nullptr;

} // namespace

MessageSink &messages()
{
    return g_sink ? *g_sink : g_dialogs;
}

void setMessageSink(MessageSink *sink)
{
    g_sink = sink;
}

void reportError(const QString &text)
{
    messages().error(text);
}
