// XML-RPC calls as we write them and answers as services send them.
#include "submit/ping/xmlrpc.h"

#include "util/pingserver.h"

#include <QTest>

// Four independent checks: a call built by buildXmlRpcCall and parsed back, a table of raw answers
// read by readXmlRpcAnswer and then pingAnswerOf, and the size cap on answers.
class TestXmlRpc : public QObject
{
    Q_OBJECT
private slots:
    void callEscapesEveryValue();
    void answers_data();
    void answers();
    void tooLarge();
};

// The parameters hold markup characters, a URL with ampersands, a CDATA end marker with closing
// tags, non-ASCII text with a character outside the Basic Multilingual Plane, and control
// characters. parseReceivedCall must read each one back unchanged, except the control characters.
void TestXmlRpc::callEscapesEveryValue()
{
    // The fifth value holds a bell and a NUL, which XML 1.0 cannot carry in any form.
    const QStringList params{QStringLiteral("Fish & <Chips> \"daily\""), QStringLiteral("http://s.test/?a=1&b=2"),
                             QStringLiteral("]]> </string></value>"), QString::fromUtf8("caf\u00e9 \U0001F41F"),
                             QStringLiteral("bell\a and nul") + QChar(0) + QStringLiteral("end")};
    const QByteArray call = buildXmlRpcCall(QStringLiteral("weblogUpdates.extendedPing"), params);
    // The declaration is compared byte for byte, so any change to its quoting or spacing fails
    // this check.
    QVERIFY(call.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const ReceivedCall read = parseReceivedCall(call);
    QCOMPARE(read.method, QStringLiteral("weblogUpdates.extendedPing"));
    QStringList expected = params;
    expected[4] = QStringLiteral("bell and nulend"); // characters XML cannot carry are left out
    QCOMPARE(read.params, expected);
}

// Each row gives the raw answer, the expected XmlRpcAnswer kind as an int, and whether
// pingAnswerOf yields a valid ping. A valid ping also gives the expected flerror and message.
void TestXmlRpc::answers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("pingValid");
    QTest::addColumn<bool>("flerror");
    QTest::addColumn<QString>("text"); // message, or a fragment of the error

    // The second argument of pingAnswerXml becomes the content of the message value, so it may be
    // a typed string or bare text with entities.
    QTest::newRow("accepted") << pingAnswerXml(false, "<string>Thanks for the ping.</string>") << int(XmlRpcAnswer::Response)
                              << true << false << "Thanks for the ping.";
    // Bare text inside a value with no type element is read as a string, with &amp; decoded to &.
    QTest::newRow("accepted, bare text message") << pingAnswerXml(false, "Thanks &amp; bye") << int(XmlRpcAnswer::Response)
                                                 << true << false << "Thanks & bye";
    // flerror true is still a valid ping with kind Response. A refusal from the service differs
    // from an XML-RPC fault.
    QTest::newRow("refused") << pingAnswerXml(true, "<string>Slow down</string>") << int(XmlRpcAnswer::Response) << true
                             << true << "Slow down";
    // An i4 of 0 counts as flerror false, and a missing message gives an empty message.
    QTest::newRow("flerror as int, no message")
        << QByteArray("<methodResponse><params><param><value><struct><member><name>flerror</name><value><i4>0</i4></value>"
                      "</member></struct></value></param></params></methodResponse>")
        << int(XmlRpcAnswer::Response) << true << false << "";
    // Members other than flerror and message, including an array, a nil and a nested struct, are
    // read and then ignored.
    QTest::newRow("extra members and nested values")
        << QByteArray("<methodResponse><params><param><value><struct>"
                      "<member><name>legal</name><value><array><data><value><int>1</int></value><value><nil/></value>"
                      "<value><struct><member><name>d</name><value><double>1.5</double></value></member></struct></value>"
                      "</data></array></value></member>"
                      "<member><name>flerror</name><value><boolean>0</boolean></value></member>"
                      "<member><name>message</name><value><string>ok</string></value></member>"
                      "</struct></value></param></params></methodResponse>")
        << int(XmlRpcAnswer::Response) << true << false << "ok";
    // A fault is its own kind. pingAnswerOf turns it into an invalid ping whose error carries the
    // fault code and string.
    QTest::newRow("fault") << faultAnswerXml(-32601, "no such method") << int(XmlRpcAnswer::Fault) << false << false
                           << "fault -32601: no such method";
    // For Invalid answers, the reading error reaches ping.error, since the table checks that text
    // there.
    QTest::newRow("not XML") << QByteArray("<methodResponse>Service moved & gone") << int(XmlRpcAnswer::Invalid) << false
                             << false << "not well-formed XML";
    QTest::newRow("a web page") << QByteArray("<html><body>Service moved<br></body>") << int(XmlRpcAnswer::Invalid) << false
                                << false << "<html> where <methodResponse> belongs";
    // Only the fragment "not" is required for empty input.
    QTest::newRow("empty") << QByteArray() << int(XmlRpcAnswer::Invalid) << false << false << "not";
    QTest::newRow("other root") << QByteArray("<methodCall/>") << int(XmlRpcAnswer::Invalid) << false << false
                                << "<methodCall> where <methodResponse> belongs";
    // The XML-RPC structure is sound, so the kind stays Response; only the ping reading fails.
    QTest::newRow("no flerror") << QByteArray("<methodResponse><params><param><value><struct><member><name>message</name>"
                                              "<value>hi</value></member></struct></value></param></params></methodResponse>")
                                << int(XmlRpcAnswer::Response) << false << false << "no flerror";
    QTest::newRow("not a struct") << QByteArray("<methodResponse><params><param><value><string>ok</string></value></param>"
                                                "</params></methodResponse>")
                                  << int(XmlRpcAnswer::Response) << false << false << "not a struct";
    // An unreadable boolean makes the whole answer Invalid, not just the ping, so values are
    // checked while the XML is read.
    QTest::newRow("flerror not a boolean")
        << QByteArray("<methodResponse><params><param><value><struct><member><name>flerror</name><value><boolean>maybe"
                      "</boolean></value></member></struct></value></param></params></methodResponse>")
        << int(XmlRpcAnswer::Invalid) << false << false << "not a boolean";
    QTest::newRow("two params") << QByteArray("<methodResponse><params><param><value>a</value></param><param><value>b"
                                              "</value></param></params></methodResponse>")
                                << int(XmlRpcAnswer::Invalid) << false << false << "more than one parameter";
    QTest::newRow("unknown type") << QByteArray("<methodResponse><params><param><value><blob>1</blob></value></param>"
                                                "</params></methodResponse>")
                                  << int(XmlRpcAnswer::Invalid) << false << false << "unknown value type <blob>";
    // Any element after the params is refused.
    QTest::newRow("trailing element") << (pingAnswerXml(false, "x").replace("</methodResponse>", "<extra/></methodResponse>"))
                                      << int(XmlRpcAnswer::Invalid) << false << false << "unexpected <extra>";
    // 100 nested arrays that are never closed. The depth check must fire before the reader reaches
    // the cut-off end, or the error would be about malformed XML instead.
    QByteArray deep = "<methodResponse><params><param><value>";
    for (int i = 0; i < 100; ++i)
        deep += "<array><data><value>";
    QTest::newRow("nested too deeply") << deep << int(XmlRpcAnswer::Invalid) << false << false << "nested too deeply";
}

void TestXmlRpc::answers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(bool, pingValid);
    QFETCH(bool, flerror);
    QFETCH(QString, text);
    const XmlRpcAnswer answer = readXmlRpcAnswer(bytes);
    QCOMPARE(int(answer.kind), kind);
    const PingAnswer ping = pingAnswerOf(answer);
    QCOMPARE(ping.valid, pingValid);
    // flerror and message are compared only for valid pings. Otherwise the row's text must appear
    // in the error, and QVERIFY2 prints the actual error on failure.
    if (pingValid) {
        QCOMPARE(ping.flerror, flerror);
        QCOMPARE(ping.message, text);
    } else {
        QVERIFY2(ping.error.contains(text), qPrintable(ping.error));
    }
}

void TestXmlRpc::tooLarge()
{
    // MaxXmlRpcAnswerBytes spaces go in before the root element, so the total exceeds the limit by
    // the length of the XML itself while the XML stays well-formed.
    QByteArray padded = pingAnswerXml(false, "ok");
    padded.insert(padded.indexOf("<methodResponse>"), QByteArray(MaxXmlRpcAnswerBytes, ' '));
    const XmlRpcAnswer answer = readXmlRpcAnswer(padded);
    QCOMPARE(answer.kind, XmlRpcAnswer::Invalid);
    QCOMPARE(answer.error, QStringLiteral("the answer is larger than 1 MiB"));
    // Just under the limit is read.
    padded.remove(0, padded.size() - MaxXmlRpcAnswerBytes);
    // Confirms the cut stayed inside the padding and did not reach the root element.
    QVERIFY(padded.startsWith(' '));
    QCOMPARE(readXmlRpcAnswer(padded).kind, XmlRpcAnswer::Response);
}

// Runs the tests with a core application only, without any widgets.
QTEST_GUILESS_MAIN(TestXmlRpc)
#include "tst_xmlrpc.moc"
