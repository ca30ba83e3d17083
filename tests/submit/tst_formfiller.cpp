/*
 * Runs FillFormFields over in-memory pages built from the fixtures. After each fill it checks two
 * things: the values and check marks left in the document, and the list of writes the document
 * recorded, which describe renders as strings like "value 0 text" or "check 2". Each test builds
 * one page, may set an element to fail its reads or writes, runs a single fill with the sample
 * feed or a changed copy, then compares the results. Together the tests pin down which field types
 * are touched, which feed value a text field's name selects, the order of writes, and that a
 * refused call stops the fill with a PageError.
 */
#include "submit/formfiller.h"

#include "pagefixtures.h"
#include "util/testmain.h"

using namespace fixtures;

class TestFormFiller : public QObject
{
    Q_OBJECT
private slots:
    // One text field per row: which feed value its name draws, if any.
    void keywords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // "url", "email", "category" or "" (untouched)

        // Where a name holds two keywords, the row label gives the winner. rss_email draws the
        // e-mail, so mail outranks RSS, yet email_page draws the address, so page outranks mail.
        QTest::newRow("homepage (home)") << "homepage" << "url";
        QTest::newRow("rss_url (URL before RSS)") << "rss_url" << "url";
        QTest::newRow("appname (pname)") << "appname" << "url";
        QTest::newRow("feed_xml (xml)") << "feed_xml" << "url";
        QTest::newRow("pad_location (pad)") << "pad_location" << "url";
        QTest::newRow("email_page (page before mail)") << "email_page" << "url";
        QTest::newRow("home_category (home before Category)") << "home_category" << "url";
        QTest::newRow("mail_url (URL before mail)") << "mail_url" << "url";
        QTest::newRow("rss_email (mail before RSS)") << "rss_email" << "email";
        QTest::newRow("rss_category (Category before RSS)") << "rss_category" << "category";
        // EMAIL and SendTo show that keyword matching ignores letter case.
        QTest::newRow("Email") << "Email" << "email";
        QTest::newRow("EMAIL") << "EMAIL" << "email";
        QTest::newRow("e_mail_address") << "e_mail_address" << "email";
        QTest::newRow("send_to") << "send_to" << "email";
        QTest::newRow("SendTo") << "SendTo" << "email";
        QTest::newRow("rss_send_to (send_to before RSS)") << "rss_send_to" << "email";
        QTest::newRow("catalog_id") << "catalog_id" << "category";
        QTest::newRow("rss_catalog (catalog before RSS)") << "rss_catalog" << "category";
        QTest::newRow("myrss") << "myrss" << "url";
        QTest::newRow("website") << "website" << "url";
        // Locale rules upper-case the dotless i to I, so the name reads as MAIL.
        QTest::newRow("dotless i in ma\u0131l") << QString::fromUtf8("e_ma\u0131l") << "email";
        // These names hold no keyword and stay as typed. web_site_addr is left alone although
        // website draws the address, so breaking a word with underscores loses the match.
        QTest::newRow("username") << "username" << "";
        QTest::newRow("title") << "title" << "";
        QTest::newRow("web_site_addr") << "web_site_addr" << "";
        // A field with an empty name is also left as typed.
        QTest::newRow("no name") << "" << "";
    }
    void keywords()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);

        const FeedInfo feed = sampleFeed();
        // A non-empty starting text tells an untouched field apart from one that was cleared or
        // overwritten.
        const QString before = QStringLiteral("typed by the user");
        MemoryDocument doc(page({input("text", name, before)}));
        FillFormFields(doc, feed);

        // Maps the column's key to the feed member the field should now hold. The QString() branch
        // is only reached for untouched rows, which compare against before instead.
        const QString value = expected == "url"      ? feed.Url
                              : expected == "email"    ? feed.EMail
                              : expected == "category" ? feed.Category
                                                       : QString();
        if (expected.isEmpty()) {
            QCOMPARE(doc.data().elements[0].value, before);
            // Untouched means no operation was recorded at all, not a write of the same text.
            QCOMPARE(describe(doc.operations()), QStringList());
        } else {
            QCOMPARE(doc.data().elements[0].value, value);
            // Exactly one write, to element 0, with the feed value after a space.
            QCOMPARE(describe(doc.operations()), QStringList{QStringLiteral("value 0 ") + value});
        }
    }

    // Case is ignored under every locale: under Turkish rules the keyword
    // "mail" upper-cases to "MAİL", yet a name written EMAIL still matches.
    void turkishLocale_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("EMAIL") << "EMAIL" << "owner@example.org";
        QTest::newRow("email") << "email" << "owner@example.org";
        QTest::newRow("Contact_Mail") << "Contact_Mail" << "owner@example.org";
        QTest::newRow("WEBSITE") << "WEBSITE" << "http://feeds.example.org/news.xml";
        QTest::newRow("dotless i") << QString::fromUtf8("ma\u0131l") << "owner@example.org";
        QTest::newRow("title") << "TITLE" << "";
    }
    void turkishLocale()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);

        // The default locale is captured before switching, so the test functions after this one
        // run under it again.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        // The input has no starting value, so for TITLE the empty expected string matches a field
        // the fill never wrote.
        MemoryDocument doc(page({input("text", name)}));
        FillFormFields(doc, sampleFeed());
        QLocale::setDefault(previous);

        QCOMPARE(doc.data().elements[0].value, expected);
        // A match records one write of the feed value; no match records nothing.
        QCOMPARE(describe(doc.operations()),
                 expected.isEmpty() ? QStringList() : QStringList{"value 0 " + expected});
    }

    // The type decides before the name: only the type text fills a field.
    void types_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expectedOps");

        // A field without a type attribute is reported as "text".
        QTest::newRow("text") << "text" << "url" << "value 0 http://feeds.example.org/news.xml";
        QTest::newRow("Text") << "Text" << "url" << "value 0 http://feeds.example.org/news.xml";
        QTest::newRow("TEXT") << "TEXT" << "email" << "value 0 owner@example.org";
        // hidden, password and the HTML5 types email, url and search are skipped even when their
        // names hold a keyword.
        QTest::newRow("hidden url") << "hidden" << "url" << "";
        QTest::newRow("password password_mail") << "password" << "password_mail" << "";
        QTest::newRow("email typed") << "email" << "email" << "";
        QTest::newRow("url typed") << "url" << "url" << "";
        QTest::newRow("search typed") << "search" << "rss_url" << "";
        QTest::newRow("submit named url") << "submit" << "url" << "";
        // Checkboxes and radios are checked whatever their name: newsletter and agree hold no
        // keyword.
        QTest::newRow("checkbox") << "checkbox" << "newsletter" << "check 0";
        QTest::newRow("CheckBox") << "CheckBox" << "agree" << "check 0";
        QTest::newRow("radio") << "radio" << "category" << "check 0";
        // Types are upper-cased with ASCII rules only: a dotless i stays as it is.
        QTest::newRow("dotless i in rad\u0131o") << QString::fromUtf8("rad\u0131o") << "category" << "";
    }
    void types()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, expectedOps);

        MemoryDocument doc(page({input(type, name, "kept")}));
        FillFormFields(doc, sampleFeed());

        const QStringList expected = expectedOps.isEmpty() ? QStringList() : QStringList{expectedOps};
        QCOMPARE(describe(doc.operations()), expected);
        if (expected.isEmpty()) {
            QCOMPARE(doc.data().elements[0].value, QStringLiteral("kept"));
            // A skipped field must also stay unchecked.
            QVERIFY(!doc.data().elements[0].checked);
        }
    }

    void everyBoxAndRadioCheckedInOrder()
    {
        // Three radios share the name category and differ only in value.
        MemoryDocument doc(page({
            input("radio", "category", "News"),
            input("radio", "category", "Blogs"),
            input("checkbox", "newsletter"),
            input("radio", "category", "Games"),
            input("checkbox", "terms"),
        }));
        FillFormFields(doc, sampleFeed());

        // Each element is checked in the document data, although a real page keeps only one radio
        // of a group selected.
        for (const ElementData &e : doc.data().elements)
            QVERIFY2(e.checked, qPrintable(e.name + " " + e.value));
        // Applied to a real page in this order, the last radio of the group
        // is the one left selected.
        QCOMPARE(describe(doc.operations()),
                 (QStringList{"check 0", "check 1", "check 2", "check 3", "check 4"}));
    }

    void nonInputElementsUntouched()
    {
        // The select, textarea and button carry names that would draw feed values if they were
        // text inputs.
        MemoryDocument doc(page({
            other("select", "category", "News"),
            other("textarea", "description", "My feed"),
            other("button", "rss_url", "Submit"),
            input("text", "url"),
        }));
        // A failing read on an element that is not an input never happens:
        // the input query comes first and the element is skipped.
        doc.data().elements[1].failReads = true;
        FillFormFields(doc, sampleFeed());

        QCOMPARE(doc.data().elements[0].value, QStringLiteral("News"));
        QCOMPARE(doc.data().elements[1].value, QStringLiteral("My feed"));
        QCOMPARE(doc.data().elements[2].value, QStringLiteral("Submit"));
        // The only write goes to element 3, the one text input.
        QCOMPARE(describe(doc.operations()), QStringList{"value 3 http://feeds.example.org/news.xml"});
    }

    void emptyStoredValuesEmptyFields()
    {
        // A copy of the sample feed with two members cleared, while Url keeps its value.
        FeedInfo feed = sampleFeed();
        feed.EMail.clear();
        feed.Category.clear();
        MemoryDocument doc(page({
            input("text", "email", "typed@example.org"),
            input("text", "category", "typed"),
            input("text", "rss"),
        }));
        FillFormFields(doc, feed);

        // An empty stored value still writes, replacing the typed text. It is recorded as "value
        // 0" with nothing after it.
        QCOMPARE(doc.data().elements[0].value, QString());
        QCOMPARE(doc.data().elements[1].value, QString());
        // The bare name rss draws the address.
        QCOMPARE(doc.data().elements[2].value, feed.Url);
        QCOMPARE(describe(doc.operations()),
                 (QStringList{"value 0", "value 1", "value 2 http://feeds.example.org/news.xml"}));
    }

    void wholeFormInDocumentOrder()
    {
        MemoryDocument doc(page({
            input("hidden", "url", "token"),
            input("text", "username"),
            input("password", "password"),
            input("text", "feed_url"),
            other("textarea", "description"),
            input("text", "contact_email"),
            input("text", "category"),
            input("checkbox", "agree"),
            input("submit", "send", "Submit"),
        }));
        FillFormFields(doc, sampleFeed());

        // Only indexes 3, 5, 6 and 7 are written, in document order. The hidden url, username,
        // password, textarea and submit are passed over.
        QCOMPARE(describe(doc.operations()), (QStringList{
                                                 "value 3 http://feeds.example.org/news.xml",
                                                 "value 5 owner@example.org",
                                                 "value 6 Science",
                                                 "check 7",
                                             }));
        QCOMPARE(doc.data().elements[0].value, QStringLiteral("token"));
        // The submit button is never clicked.
        QCOMPARE(doc.data().elements[8].clicks, 0);
    }

    // A refused call ends the routine: earlier changes stay, later fields are
    // not reached, and the error goes to the caller.
    void failureEndsRoutine_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("write refused") << "writes";
        QTest::newRow("read refused") << "reads";
    }
    void failureEndsRoutine()
    {
        QFETCH(QString, failure);
        MemoryDocument doc(page({
            input("text", "homepage"),
            input("checkbox", "agree"),
            input("text", "email"),
        }));
        // Element 1 is the checkbox. Failing either its read or its write stops the run at that
        // element.
        if (failure == "writes")
            doc.data().elements[1].failWrites = true;
        else
            doc.data().elements[1].failReads = true;

        QVERIFY_THROWS_EXCEPTION(PageError, FillFormFields(doc, sampleFeed()));

        // The homepage write made before the failure stays recorded.
        QCOMPARE(describe(doc.operations()), QStringList{"value 0 http://feeds.example.org/news.xml"});
        QVERIFY(!doc.data().elements[1].checked);
        // The email field at index 2 is never reached, so it keeps its empty starting value.
        QCOMPARE(doc.data().elements[2].value, QString());
    }
};

VAREMBRA_TEST_MAIN(TestFormFiller)
#include "tst_formfiller.moc"
