// XML-RPC ping services for tests and benchmarks, on top of HttpServer: each
// answers weblogUpdates calls the way one kind of real service does.
#pragma once

#include "util/httpserver.h"

#include <QStringList>
#include <QXmlStreamReader>

enum class PingServerMode {
    Accept,        // flerror false, "Thanks for the ping."
    Refuse,        // flerror true with a message
    FaultExtended, // a fault to extendedPing, accepts the plain ping
    FaultAll,      // a fault to every call
    Garbage,       // an answer that is no XML
    WrongShape,    // well-formed XML-RPC without flerror
    NeverAnswer,   // reads the call, never answers
    ServerError,   // HTTP 500
};

struct ReceivedCall
{
    QString method;
    QStringList params;
};

// Reads a methodCall the way a service would (string parameters only).
inline ReceivedCall parseReceivedCall(const QByteArray &body)
{
    ReceivedCall call;
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("methodName"))
            call.method = xml.readElementText();
        else if (xml.name() == QLatin1String("string"))
            call.params.append(xml.readElementText());
    }
    if (xml.hasError())
        call.method = QStringLiteral("<malformed: %1>").arg(xml.errorString());
    return call;
}

inline QByteArray pingAnswerXml(bool flerror, const QByteArray &message)
{
    return "<?xml version=\"1.0\"?>\n<methodResponse><params><param><value><struct>"
           "<member><name>flerror</name><value><boolean>" + QByteArray(flerror ? "1" : "0") + "</boolean></value></member>"
           "<member><name>message</name><value>" + message + "</value></member>"
           "</struct></value></param></params></methodResponse>\n";
}

inline QByteArray faultAnswerXml(int code, const QByteArray &text)
{
    return "<?xml version=\"1.0\"?>\n<methodResponse><fault><value><struct>"
           "<member><name>faultCode</name><value><int>" + QByteArray::number(code) + "</int></value></member>"
           "<member><name>faultString</name><value><string>" + text + "</string></value></member>"
           "</struct></value></fault></methodResponse>\n";
}

// Makes every POST to `server` an XML-RPC ping service of the given kind.
inline void makePingService(HttpServer &server, PingServerMode mode, int delayMs = 0)
{
    server.setHandler([mode, delayMs](const HttpRequest &request, HttpResponse &response) {
        if (request.method != "POST")
            return false;
        const ReceivedCall call = parseReceivedCall(request.body);
        response.contentType = "text/xml";
        response.delayMs = delayMs;
        switch (mode) {
        case PingServerMode::Accept:
            response.body = pingAnswerXml(false, "Thanks for the ping.");
            break;
        case PingServerMode::Refuse:
            response.body = pingAnswerXml(true, "<string>Too many pings &amp; too soon</string>");
            break;
        case PingServerMode::FaultExtended:
            response.body = call.method == QLatin1String("weblogUpdates.extendedPing")
                ? faultAnswerXml(-32601, "requested method not found")
                : pingAnswerXml(false, "<string>Pinged (plain)</string>");
            break;
        case PingServerMode::FaultAll:
            response.body = faultAnswerXml(4, "Feed is banned");
            break;
        case PingServerMode::Garbage:
            response.contentType = "text/html";
            response.body = "<html><body>Service moved<br></body>";
            break;
        case PingServerMode::WrongShape:
            response.body = "<?xml version=\"1.0\"?><methodResponse><params><param><value><string>ok</string>"
                            "</value></param></params></methodResponse>";
            break;
        case PingServerMode::NeverAnswer:
            response.neverAnswer = true;
            break;
        case PingServerMode::ServerError:
            response.status = 500;
            response.body = "oops";
            break;
        }
        return true;
    });
}
