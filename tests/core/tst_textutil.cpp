/*
 * Checks that cutUtf8 keeps at most maxBytes of a string's UTF-8 form without splitting a
 * character, and that trimControl strips blanks and control characters from both ends.
 */
#include "core/textutil.h"

#include "util/testmain.h"

class TestTextUtil : public QObject
{
    Q_OBJECT
private slots:
    void cutUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << "abc" << 10 << "abc";
        QTest::newRow("exact") << "abcd" << 4 << "abcd";
        QTest::newRow("cut") << "abcdef" << 4 << "abcd";
        // "é" is two bytes: a cut inside it drops the whole character.
        QTest::newRow("two-byte at cut") << QString::fromUtf8("abcé") << 4 << "abc";
        QTest::newRow("two-byte fits") << QString::fromUtf8("abcé") << 5 << QString::fromUtf8("abcé");
        // "€" takes three bytes, and one plus three is four, which is more than the limit of
        // three, so only "a" remains.
        QTest::newRow("three-byte") << QString::fromUtf8("a€") << 3 << "a";
        // The four-byte emoji does not fit after "a", and the cut stops there, so the "b" after it
        // is dropped as well.
        QTest::newRow("four-byte") << QString::fromUtf8("a😀b") << 4 << "a";
        QTest::newRow("zero") << "abc" << 0 << "";
    }
    void cutUtf8()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QString, expected);
        QCOMPARE(textutil::cutUtf8(text, maxBytes), expected);
    }

    void trimControl()
    {
        // Tab, blanks, CR LF and \x01 go from the ends, and the blank inside the text stays.
        QCOMPARE(textutil::trimControl(QString::fromLatin1("\t  a b \r\n\x01")), QStringLiteral("a b"));
        QCOMPARE(textutil::trimControl(QStringLiteral("   ")), QString());
    }
};

VAREMBRA_TEST_MAIN(TestTextUtil)
#include "tst_textutil.moc"
