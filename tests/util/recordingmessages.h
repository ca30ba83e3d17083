// A message sink for tests: records every text and answers questions from a
// queue (Yes when the queue is empty unless told otherwise).
#pragma once

#include "core/messages.h"

#include <QList>
#include <QString>
#include <QStringList>

class RecordingMessages : public MessageSink
{
public:
    RecordingMessages() { setMessageSink(this); }
    ~RecordingMessages() override { setMessageSink(nullptr); }

    void inform(const QString &text) override { informed.append(text); all.append(text); }
    bool confirm(const QString &text) override
    {
        questions.append(text);
        all.append(text);
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }
    void error(const QString &text) override { errors.append(text); all.append(text); }

    void clear() { informed.clear(); questions.clear(); errors.clear(); all.clear(); }

    QStringList informed;
    QStringList questions;
    QStringList errors;
    QStringList all; // every text in order
    QList<bool> answers;
    bool defaultAnswer = true;
};
