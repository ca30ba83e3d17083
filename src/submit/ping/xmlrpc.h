// XML-RPC as the ping services speak it: a call with string parameters
// written by QXmlStreamWriter (so every value is escaped), and an answer read
// by QXmlStreamReader into plain values. Nothing here touches the network.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

// A methodCall with each parameter as a <string>. Characters XML cannot
// carry (controls other than tab, line feed and carriage return) are left out.
QByteArray buildXmlRpcCall(const QString &method, const QStringList &params);

struct XmlRpcAnswer
{
    enum Kind {
        Response, // methodResponse with one parameter: `value`
        Fault,    // methodResponse with a fault: faultCode and faultString
        Invalid,  // not well-formed, not XML-RPC, or too large: `error` says why
    };
    Kind kind = Invalid;
    QVariant value;      // struct -> QVariantMap, array -> QVariantList
    int faultCode = 0;
    QString faultString;
    QString error;
};

// Answers larger than this are refused unread.
inline constexpr qsizetype MaxXmlRpcAnswerBytes = 1024 * 1024;

XmlRpcAnswer readXmlRpcAnswer(const QByteArray &bytes);

// What a weblogUpdates answer says: a struct with flerror and message.
struct PingAnswer
{
    bool valid = false; // the answer has that shape
    bool flerror = false;
    QString message;
    QString error; // when not valid
};

PingAnswer pingAnswerOf(const XmlRpcAnswer &answer);
