// The help page shipped at the top of the source tree: it must be readable
// offline by any browser, so it is well-formed and refers to nothing outside
// itself.
#include "util/testmain.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

class TestHelpPage : public QObject
{
    Q_OBJECT

private:
    // The whole file, read once in initTestCase and used by both checks.
    QByteArray m_content;

private slots:
    void initTestCase()
    {
        // When VAREMBRA_SOURCE_DIR is set, help.htm is taken from there. Otherwise QFINDTESTDATA
        // looks for it two levels up from the test.
        const QString source = qEnvironmentVariable("VAREMBRA_SOURCE_DIR");
        QFile file(source.isEmpty() ? QFINDTESTDATA("../../help.htm") : source + QStringLiteral("/help.htm"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        m_content = file.readAll();
    }

    // Parses the page as XML. A src attribute, a link or script element, or url( inside a style
    // fails at once. Afterwards every href must be a fragment naming an id in the page, so
    // '#usage' needs an element with id 'usage'.
    void wellFormedAndSelfContained()
    {
        QXmlStreamReader xml(m_content);
        QSet<QString> ids;
        QStringList links;
        QString title;
        int elements = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            ++elements;
            const auto attrs = xml.attributes();
            if (attrs.hasAttribute(QStringLiteral("id")))
                ids.insert(attrs.value(QStringLiteral("id")).toString());
            if (attrs.hasAttribute(QStringLiteral("href")))
                links.append(attrs.value(QStringLiteral("href")).toString());
            QVERIFY2(!attrs.hasAttribute(QStringLiteral("src")), "the page loads no resources");
            QVERIFY(xml.name() != QStringLiteral("link") && xml.name() != QStringLiteral("script"));
            // readElementText reads up to the end tag, so the title's and the style's children are
            // not visited by the loop.
            if (xml.name() == QStringLiteral("title"))
                title = xml.readElementText();
            if (xml.name() == QStringLiteral("style"))
                QVERIFY(!xml.readElementText().contains(QStringLiteral("url(")));
        }
        // Checked after the loop, because a parse error also makes atEnd true and ends it.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + QStringLiteral(" at line %1").arg(xml.lineNumber())));
        QVERIFY(elements > 10);
        QVERIFY(title.contains(QStringLiteral("Varembra RSS Submitter")));
        QVERIFY(!links.isEmpty());
        for (const QString &link : std::as_const(links)) {
            QVERIFY2(link.startsWith(u'#'), qPrintable(link));
            QVERIFY2(ids.contains(link.mid(1)), qPrintable(link));
        }
    }

    void declaresItsEncoding()
    {
        QVERIFY(m_content.contains("<meta charset=\"utf-8\""));
        // A byte that is not valid UTF-8 decodes to U+FFFD, so finding that character means the
        // bytes do not match the declared encoding.
        QVERIFY(!QString::fromUtf8(m_content).contains(QChar::ReplacementCharacter));
    }
};

VAREMBRA_TEST_MAIN(TestHelpPage)
#include "tst_helppage.moc"
