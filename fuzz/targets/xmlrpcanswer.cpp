// The XML-RPC answer reader on any bytes a ping service may send: it never
// throws, an invalid answer says why, and a response written with the
// service's own structure reads back as the values written.
#include "fuzzcheck.h"
#include "targets.h"

#include "submit/ping/xmlrpc.h"

#include <QXmlStreamWriter>

namespace fuzz {

void xmlRpcAnswer(const std::uint8_t *data, std::size_t size)
{
    Input input(data, size);
    const QString message = QString::fromUtf8(input.field(200));
    const bool flerror = input.byte() & 1;
    const QByteArray bytes = input.rest();

    const XmlRpcAnswer answer = readXmlRpcAnswer(bytes);
    if (answer.kind == XmlRpcAnswer::Invalid)
        FUZZ_CHECK(!answer.error.isEmpty(), show(bytes));
    if (bytes.size() > MaxXmlRpcAnswerBytes)
        FUZZ_CHECK(answer.kind == XmlRpcAnswer::Invalid, show(bytes.left(100)));
    const PingAnswer ping = pingAnswerOf(answer);
    FUZZ_CHECK(ping.valid || !ping.error.isEmpty(), show(bytes));

    // A weblogUpdates answer as a service writes it.
    QByteArray written;
    QXmlStreamWriter xml(&written);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("methodResponse"));
    xml.writeStartElement(QStringLiteral("params"));
    xml.writeStartElement(QStringLiteral("param"));
    xml.writeStartElement(QStringLiteral("value"));
    xml.writeStartElement(QStringLiteral("struct"));
    xml.writeStartElement(QStringLiteral("member"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("flerror"));
    xml.writeStartElement(QStringLiteral("value"));
    xml.writeTextElement(QStringLiteral("boolean"), flerror ? QStringLiteral("1") : QStringLiteral("0"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("member"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("message"));
    xml.writeStartElement(QStringLiteral("value"));
    xml.writeTextElement(QStringLiteral("string"), message);
    xml.writeEndDocument();
    const PingAnswer back = pingAnswerOf(readXmlRpcAnswer(written));
    // Characters XML cannot carry are not written; any other text reads back.
    bool plain = true;
    for (QChar c : message)
        plain = plain && (c.unicode() >= 0x20 || c == u'\t' || c == u'\n') && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF;
    if (plain && !message.contains(u'\r')) {
        FUZZ_CHECK(back.valid, back.error);
        FUZZ_CHECK(back.flerror == flerror, message);
        // The reader drops blanks around a text.
        FUZZ_CHECK(back.message.trimmed() == message.trimmed(), back.message + QStringLiteral(" != ") + message);
    }
}

} // namespace fuzz
