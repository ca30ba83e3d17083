/*
 * Tests composeCaption, which builds the window caption from whether a tab exists and its title,
 * and fits it to the outer width. The table rows pass a character width of 10. The font rows take
 * their expected values from the width of 'W' in the given font. A caption that does not fit is
 * cut at a UTF-8 byte count, never inside a character, and "..." is appended.
 */
#include "app/about/caption.h"
#include "core/appinfo.h"

#include "util/testmain.h"

#include <QFont>
#include <QFontMetrics>

class TestCaption : public QObject
{
    Q_OBJECT

private slots:
    // charWidth 10 throughout: n = outerWidth / 10, m = n - 17.
    void compose_data()
    {
        QTest::addColumn<bool>("hasTab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("outerWidth");
        QTest::addColumn<QString>("expected");
        const QString product = appinfo::ProductTitle; // 26 characters

        // Without a tab the title is ignored and only the product title is used.
        QTest::newRow("no tab, wide") << false << "ignored" << 1000 << product;
        QTest::newRow("no tab, 44 W") << false << QString() << 440 << product;
        // 439 gives n=43 and m=26; 26 characters is not fewer than 26, so the cut happens and dots
        // are appended.
        QTest::newRow("no tab, 43 W") << false << QString() << 439 << product + "...";
        // 300 gives m=13, so only the first 13 characters of the product title remain before the
        // dots.
        QTest::newRow("no tab, shorter") << false << QString() << 300 << "Varembra RSS ...";
        // An empty title with a tab still gets the " - " separator.
        QTest::newRow("empty title") << true << QString() << 1000 << " - " + product;
        QTest::newRow("title") << true << "News" << 1000 << "News - " + product;
        // 400 gives m=23, which keeps "A very long page title " before the dots.
        QTest::newRow("long title") << true << "A very long page title that goes on" << 400
                                    << "A very long page title ...";
        // Exactly m bytes is not "fewer than m": the cut still happens.
        QTest::newRow("text of m characters") << true << "12345" << 10 * (17 + 34) << "12345 - " + product.left(26) + "...";
        // "Café": C a f = bytes 1..3, é = bytes 4..5.
        QTest::newRow("two-byte char at the cut") << true << QString::fromUtf8("Café au lait") << 210
                                                  << "Caf...";
        // 220 gives m=5, so the whole two-byte é fits; with 210, m=4 would split it, so it is
        // dropped.
        QTest::newRow("two-byte char fits") << true << QString::fromUtf8("Café au lait") << 220
                                            << QString::fromUtf8("Café...");
        // 230 gives m=6, room for two three-byte characters; at 220, m=5 holds only one.
        QTest::newRow("three-byte chars") << true << QString::fromUtf8("日本語のページ") << 230
                                          << QString::fromUtf8("日本...");
        QTest::newRow("three-byte, cut inside") << true << QString::fromUtf8("日本語のページ") << 220
                                                << QString::fromUtf8("日...");
        // 240 gives m=7; the first emoji takes bytes 1 to 4, and the second would end at 8.
        QTest::newRow("four-byte char") << true << QString::fromUtf8("😀😀 smile") << 240
                                        << QString::fromUtf8("😀...");
        // 190 gives m=2, less than the first character's 3 bytes, so only dots remain.
        QTest::newRow("first char does not fit") << true << QString::fromUtf8("日本") << 190 << "...";
        QTest::newRow("one character") << false << QString() << 180 << "V...";
        QTest::newRow("17 W: nothing but dots") << false << QString() << 170 << "...";
        // 35 gives n=3 and a negative m, which leaves dots only.
        QTest::newRow("very narrow") << true << "Title" << 35 << "...";
        QTest::newRow("no width") << true << "Title" << 0 << "...";
    }
    void compose()
    {
        QFETCH(bool, hasTab);
        QFETCH(QString, title);
        QFETCH(int, outerWidth);
        QFETCH(QString, expected);
        QCOMPARE(composeCaption(hasTab, title, outerWidth, 10), expected);
    }

    // The window's own font decides how much fits.
    void withFont_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("small") << 9;
        QTest::newRow("large") << 24;
    }
    void withFont()
    {
        QFETCH(int, pixelSize);
        QFont font;
        font.setPixelSize(pixelSize);
        const QFontMetrics fm(font);
        const int w = fm.horizontalAdvance(QLatin1Char('W'));
        QVERIFY(w > 0);
        // 44*w gives n=44, so the title fits whole; one pixel less gives n=43 and forces the cut.
        QCOMPARE(composeCaption(false, QString(), 44 * w, fm), appinfo::ProductTitle);
        QCOMPARE(composeCaption(false, QString(), 44 * w - 1, fm), appinfo::ProductTitle + "...");
        // 18*w-1 gives n=17 and m=0, so only dots; 18*w gives m=1 and keeps "P".
        QCOMPARE(composeCaption(true, QStringLiteral("Page"), 17 * w + w - 1, fm), QStringLiteral("..."));
        QCOMPARE(composeCaption(true, QStringLiteral("Page"), 18 * w, fm), QStringLiteral("P..."));
    }

    void unmeasurableFont()
    {
        // A zero character width must not divide by zero; it counts as 1 pixel.
        QCOMPARE(composeCaption(false, QString(), 100, 0), appinfo::ProductTitle);
    }
};

VAREMBRA_TEST_MAIN(TestCaption)
#include "tst_caption.moc"
