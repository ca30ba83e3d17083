/*
 * Writes XML-RPC calls whose parameters are all strings, and reads answers with a
 * recursive-descent reader over QXmlStreamReader. AnswerReader's methods share one reader moving
 * through the token stream. Each step leaves it just past the element it read, so the caller's
 * next step starts in the right place. The first failure is kept in m_error while false propagates
 * up. read() checks the methodResponse shape and then drains the rest of the document so that
 * trailing broken XML is caught. pingAnswerOf then narrows a parsed answer to the weblogUpdates
 * struct of flerror and message.
 */
#include "submit/ping/xmlrpc.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Values nested deeper than this are refused: no answer to a ping needs it,
// and a hostile one must not exhaust the stack.
constexpr int MaxNesting = 32;

// Works in two passes. The first drops C0 control characters other than tab, LF and CR. The second
// walks UTF-16 units, keeps a high surrogate only together with the low one after it, and drops
// U+FFFE, U+FFFF and any unpaired surrogate. For example a, U+0001, b becomes ab.
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 || u == 0x9 || u == 0xA || u == 0xD)
            out += c;
    }
    // Lone surrogates and U+FFFE/U+FFFF are not XML characters either.
    for (qsizetype i = 0; i < out.size();) {
        const char16_t u = out[i].unicode();
        if (u == 0xFFFE || u == 0xFFFF) {
            out.remove(i, 1);
        } else if (QChar::isHighSurrogate(u) && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            i += 2;
        } else if (QChar::isSurrogate(u)) {
            out.remove(i, 1);
        } else {
            ++i;
        }
    }
    return out;
}

class AnswerReader
{
public:
    explicit AnswerReader(const QByteArray &bytes) : m_xml(bytes) {}

    XmlRpcAnswer read();

private:
    // Keeps only the first reason, the innermost failure, since callers further up fail with their
    // own text too; returning false lets callers write return fail(...).
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }
    // Moves to the next start element inside the current one; false at its end.
    bool nextChild();
    bool expect(const char *name);
    bool readValue(QVariant *out, int depth);
    bool readScalar(const QString &type, QVariant *out);
    bool readStruct(QVariant *out, int depth);
    bool readArray(QVariant *out, int depth);
    bool endOf(); // consumes up to the end of the current element, no children allowed

    QXmlStreamReader m_xml;
    QString m_error;
};

bool AnswerReader::nextChild()
{
    // Comments and other non-text tokens are skipped, and whitespace between elements is allowed;
    // any other text fails. Reaching the document's end also returns false, with no error of its
    // own.
    while (!m_xml.atEnd()) {
        const auto token = m_xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            return true;
        if (token == QXmlStreamReader::EndElement)
            return false;
        if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace())
            return fail(QStringLiteral("unexpected text \"%1\"").arg(m_xml.text().left(40)));
    }
    return false;
}

bool AnswerReader::expect(const char *name)
{
    if (!nextChild())
        return fail(QStringLiteral("<%1> missing").arg(QLatin1String(name)));
    // For instance <param> where <value> belongs fails with that wording.
    if (m_xml.name() != QLatin1String(name))
        return fail(QStringLiteral("<%1> where <%2> belongs").arg(m_xml.name(), QLatin1String(name)));
    return true;
}

bool AnswerReader::endOf()
{
    // Used where the current element must close next: a child there is an error, and false also
    // comes back when nextChild met stray text or the XML is broken.
    if (nextChild())
        return fail(QStringLiteral("unexpected <%1>").arg(m_xml.name()));
    return m_error.isEmpty() && !m_xml.hasError();
}

bool AnswerReader::readValue(QVariant *out, int depth)
{
    // depth counts the enclosing structs and arrays, so a 33rd level fails before any further
    // recursion.
    if (depth > MaxNesting)
        return fail(QStringLiteral("values nested too deeply"));
    // <value> holds either a typed element or bare text, which is a string.
    QString bare;
    while (!m_xml.atEnd()) {
        const auto token = m_xml.readNext();
        if (token == QXmlStreamReader::Characters) {
            // Text may arrive in several Characters tokens, so it is collected up to the closing
            // tag; <value></value> yields an empty string.
            bare += m_xml.text();
        } else if (token == QXmlStreamReader::EndElement) {
            *out = bare;
            return true;
        } else if (token == QXmlStreamReader::StartElement) {
            // Whitespace before the typed element, such as indentation, is allowed; other text is
            // not.
            if (!bare.trimmed().isEmpty())
                return fail(QStringLiteral("text beside a typed value"));
            const QString type = m_xml.name().toString();
            bool ok = false;
            if (type == QLatin1String("struct"))
                ok = readStruct(out, depth);
            else if (type == QLatin1String("array"))
                ok = readArray(out, depth);
            else
                ok = readScalar(type, out);
            // The typed element's reader stopped after its own end tag; endOf then consumes
            // </value>.
            return ok && endOf();
        }
    }
    // Input that ends inside a <value> is a failure; read() reports the reader's own error for it.
    return false;
}

bool AnswerReader::readScalar(const QString &type, QVariant *out)
{
    // <nil/> gives an invalid QVariant, which pingAnswerOf treats as no message.
    if (type == QLatin1String("nil")) {
        *out = QVariant();
        return endOf();
    }
    // readElementText consumes through the closing tag and sets an error when a child element
    // appears inside.
    const QString text = m_xml.readElementText();
    if (m_xml.hasError())
        return fail(QStringLiteral("<%1> holds markup").arg(type));
    const QString trimmed = text.trimmed();
    // A string keeps its whitespace as sent; every other type is parsed from the trimmed text.
    if (type == QLatin1String("string")) {
        *out = text;
    } else if (type == QLatin1String("int") || type == QLatin1String("i4") || type == QLatin1String("i8")) {
        bool ok = false;
        // Every integer width becomes qlonglong, so <i4> 42 </i4> gives 42; pingAnswerOf depends
        // on this type for an integer flerror.
        const qlonglong v = trimmed.toLongLong(&ok);
        if (!ok)
            return fail(QStringLiteral("\"%1\" is not an integer").arg(trimmed.left(40)));
        *out = v;
    } else if (type == QLatin1String("boolean")) {
        if (trimmed == QLatin1String("1") || trimmed == QLatin1String("true"))
            *out = true;
        else if (trimmed == QLatin1String("0") || trimmed == QLatin1String("false"))
            *out = false;
        else
            return fail(QStringLiteral("\"%1\" is not a boolean").arg(trimmed.left(40)));
    } else if (type == QLatin1String("double")) {
        bool ok = false;
        const double v = trimmed.toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("\"%1\" is not a number").arg(trimmed.left(40)));
        *out = v;
    } else if (type == QLatin1String("dateTime.iso8601") || type == QLatin1String("base64")) {
        *out = trimmed;
    } else {
        // Any element name not listed above, such as <float>, fails the whole answer;
        // dateTime.iso8601 and base64 were kept as trimmed text, not decoded.
        return fail(QStringLiteral("unknown value type <%1>").arg(type));
    }
    return true;
}

bool AnswerReader::readStruct(QVariant *out, int depth)
{
    QVariantMap map;
    // Each <member> must hold <name> and then <value>, and the loop ends at </struct>. A repeated
    // name overwrites the earlier value in the map.
    while (nextChild()) {
        if (m_xml.name() != QLatin1String("member"))
            return fail(QStringLiteral("<%1> in a struct").arg(m_xml.name()));
        if (!expect("name"))
            return false;
        const QString name = m_xml.readElementText().trimmed();
        if (m_xml.hasError())
            return fail(QStringLiteral("a member name holds markup"));
        if (!expect("value"))
            return false;
        QVariant value;
        // readValue leaves the reader after </value>, and endOf then consumes </member>, so an
        // extra child in a member fails.
        if (!readValue(&value, depth + 1) || !endOf())
            return false;
        map.insert(name, value);
    }
    // nextChild also returns false on an error, so leaving the loop alone does not prove the
    // struct closed cleanly.
    if (!m_error.isEmpty() || m_xml.hasError())
        return false;
    *out = map;
    return true;
}

bool AnswerReader::readArray(QVariant *out, int depth)
{
    // An <array> holds exactly one <data>, whose children must all be <value>.
    if (!expect("data"))
        return false;
    QVariantList list;
    while (nextChild()) {
        if (m_xml.name() != QLatin1String("value"))
            return fail(QStringLiteral("<%1> in an array").arg(m_xml.name()));
        QVariant value;
        if (!readValue(&value, depth + 1))
            return false;
        list.append(value);
    }
    // After </data>, endOf consumes </array>, so a second <data> fails.
    if (!m_error.isEmpty() || m_xml.hasError() || !endOf())
        return false;
    *out = list;
    return true;
}

XmlRpcAnswer AnswerReader::read()
{
    XmlRpcAnswer answer;
    // Clears any value read so far. A well-formedness error from the reader takes precedence over
    // the structural reason, and when no reason is given the recorded m_error is used.
    auto invalid = [&](const QString &why) {
        answer.kind = XmlRpcAnswer::Invalid;
        answer.value.clear();
        if (m_xml.hasError())
            answer.error = QStringLiteral("not well-formed XML: %1 (line %2, column %3)")
                               .arg(m_xml.errorString())
                               .arg(m_xml.lineNumber())
                               .arg(m_xml.columnNumber());
        else
            answer.error = QStringLiteral("not an XML-RPC answer: %1").arg(why.isEmpty() ? m_error : why);
        return answer;
    };

    if (!expect("methodResponse"))
        return invalid({});
    if (!nextChild())
        return invalid(QStringLiteral("empty methodResponse"));
    if (m_xml.name() == QLatin1String("fault")) {
        QVariant fault;
        // The fault must be a single <value> holding a struct with faultCode; endOf then consumes
        // </fault>.
        if (!expect("value") || !readValue(&fault, 0) || !endOf())
            return invalid({});
        const QVariantMap map = fault.toMap();
        if (fault.typeId() != QMetaType::QVariantMap || !map.contains(QStringLiteral("faultCode")))
            return invalid(QStringLiteral("a fault without faultCode"));
        answer.kind = XmlRpcAnswer::Fault;
        // faultCode is read as an int, so a struct with faultCode 4 and faultString busy gives a
        // Fault with code 4.
        answer.faultCode = map.value(QStringLiteral("faultCode")).toInt();
        answer.faultString = map.value(QStringLiteral("faultString")).toString();
    } else if (m_xml.name() == QLatin1String("params")) {
        // Exactly one <param> with one <value> is allowed; nextChild then has to meet </params>,
        // so a second <param> fails.
        if (!expect("param") || !expect("value") || !readValue(&answer.value, 0) || !endOf())
            return invalid({});
        if (nextChild())
            return invalid(QStringLiteral("more than one parameter"));
        answer.kind = XmlRpcAnswer::Response;
    } else {
        return invalid(QStringLiteral("<%1> in methodResponse").arg(m_xml.name()));
    }
    // The rest of the document must close cleanly.
    if (nextChild())
        return invalid(QStringLiteral("unexpected <%1>").arg(m_xml.name()));
    // Drained to the end so that broken XML after </methodResponse>, such as a second root
    // element, still sets hasError.
    while (!m_xml.atEnd())
        m_xml.readNext();
    if (m_xml.hasError() || !m_error.isEmpty())
        return invalid({});
    return answer;
}

} // namespace

QByteArray buildXmlRpcCall(const QString &method, const QStringList &params)
{
    QByteArray out;
    // QXmlStreamWriter escapes markup characters in the text, and xmlSafe removes what escaping
    // cannot represent.
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("methodCall"));
    xml.writeTextElement(QStringLiteral("methodName"), xmlSafe(method));
    xml.writeStartElement(QStringLiteral("params"));
    for (const QString &param : params) {
        xml.writeStartElement(QStringLiteral("param"));
        xml.writeStartElement(QStringLiteral("value"));
        xml.writeTextElement(QStringLiteral("string"), xmlSafe(param));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

XmlRpcAnswer readXmlRpcAnswer(const QByteArray &bytes)
{
    // Checked before parsing so an oversized body is never read; the answer keeps its default
    // Invalid kind and only error is set.
    if (bytes.size() > MaxXmlRpcAnswerBytes) {
        XmlRpcAnswer answer;
        answer.error = QStringLiteral("the answer is larger than 1 MiB");
        return answer;
    }
    return AnswerReader(bytes).read();
}

PingAnswer pingAnswerOf(const XmlRpcAnswer &answer)
{
    PingAnswer ping;
    // A fault becomes text such as fault 4: busy, and an invalid answer passes its parse error
    // through.
    if (answer.kind != XmlRpcAnswer::Response) {
        ping.error = answer.kind == XmlRpcAnswer::Fault
            ? QStringLiteral("fault %1: %2").arg(answer.faultCode).arg(answer.faultString)
            : answer.error;
        return ping;
    }
    // A ping answer must be a struct; any other single value, even a string, is rejected.
    if (answer.value.typeId() != QMetaType::QVariantMap) {
        ping.error = QStringLiteral("not a ping answer: the answer is not a struct");
        return ping;
    }
    const QVariantMap map = answer.value.toMap();
    const QVariant flerror = map.value(QStringLiteral("flerror"));
    // Booleans as the format has them; some services send an int instead.
    if (flerror.typeId() == QMetaType::Bool) {
        ping.flerror = flerror.toBool();
    } else if (flerror.typeId() == QMetaType::LongLong) {
        ping.flerror = flerror.toLongLong() != 0;
    } else {
        // A missing flerror, or one of another type such as a string, makes the answer invalid.
        ping.error = QStringLiteral("not a ping answer: no flerror");
        return ping;
    }
    const QVariant message = map.value(QStringLiteral("message"));
    // A message that is absent or nil is an invalid QVariant and gives an empty message; a present
    // message must be a string.
    if (message.isValid() && message.typeId() != QMetaType::QString) {
        ping.error = QStringLiteral("not a ping answer: the message is not text");
        return ping;
    }
    ping.message = message.toString().trimmed();
    // valid only means the shape is right; flerror may still be true, and the caller decides what
    // that means.
    ping.valid = true;
    return ping;
}
