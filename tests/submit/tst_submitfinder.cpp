/*
 * Tests IsSubmitButton and ClickSubmitButton on a MemoryDocument built by page() from ElementData
 * fixtures, comparing the operations it records. Data rows pin which type and text pairs count as
 * a submit button, which element a pass clicks and which message it appends. Further tests check
 * that a null document only adds the not-found message, and that a PageError from a refused read
 * or click propagates with nothing clicked and no message added.
 */
#include "submit/submitfinder.h"

#include "pagefixtures.h"
#include "util/testmain.h"

using namespace fixtures;

namespace {
// Appended by ClickSubmitButton when no element qualifies, and also for a null document.
const QString kNotFound = QStringLiteral("Submit button not found.");
}

class TestSubmitFinder : public QObject
{
    Q_OBJECT
private slots:
    // The element is built with the lower-cased type, while upperType goes to IsSubmitButton as
    // is. As the rows show, a SUBMIT is refused when its value contains "no" or "back", and either
    // type is refused when its alt contains "Cancel" or "reset", all case-sensitive; "Announce"
    // falls to the "no" inside it.
    void isSubmitButton_data()
    {
        QTest::addColumn<QString>("upperType");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("alt");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("Submit") << "SUBMIT" << "Submit" << "" << true;
        // "Cancel" is looked for in the alt text only.
        QTest::newRow("value Cancel, no alt") << "SUBMIT" << "Cancel" << "" << true;
        QTest::newRow("alt Cancel") << "SUBMIT" << "Submit" << "Cancel" << false;
        QTest::newRow("alt Press to reset") << "SUBMIT" << "Submit" << "Press to reset" << false;
        QTest::newRow("Submit now") << "SUBMIT" << "Submit now" << "" << false;
        QTest::newRow("Announce") << "SUBMIT" << "Announce" << "" << false;
        QTest::newRow("Go back") << "SUBMIT" << "Go back" << "" << false;
        // The search is case-sensitive.
        QTest::newRow("No") << "SUBMIT" << "No" << "" << true;
        QTest::newRow("Back") << "SUBMIT" << "Back" << "" << true;
        QTest::newRow("alt cancel") << "SUBMIT" << "Submit" << "cancel" << true;
        QTest::newRow("alt Reset") << "SUBMIT" << "Submit" << "Reset" << true;
        // An image input is judged by its alt text alone.
        QTest::newRow("image alt Cancel") << "IMAGE" << "Submit" << "Cancel" << false;
        QTest::newRow("image alt reset form") << "IMAGE" << "" << "reset form" << false;
        // A SUBMIT with the value "no back" would be refused; an IMAGE ignores its value.
        QTest::newRow("image alt Submit, value no back") << "IMAGE" << "no back" << "Submit" << true;
        QTest::newRow("image without texts") << "IMAGE" << "" << "" << true;
        // Only the two button types count.
        QTest::newRow("BUTTON") << "BUTTON" << "Submit" << "" << false;
        QTest::newRow("RESET") << "RESET" << "Submit" << "" << false;
        QTest::newRow("TEXT") << "TEXT" << "Submit" << "" << false;
        // The type is compared as given, so a lower-case "submit" fails even on a submit input.
        QTest::newRow("type not upper-cased") << "submit" << "Submit" << "" << false;
    }
    // Judging only reads texts, so the document records no operation.
    void isSubmitButton()
    {
        QFETCH(QString, upperType);
        QFETCH(QString, value);
        QFETCH(QString, alt);
        QFETCH(bool, accepted);

        MemoryDocument doc(page({input(upperType.toLower(), "b", value, alt)}));
        QCOMPARE(IsSubmitButton(*doc.element(0), upperType), accepted);
        QCOMPARE(doc.operations().size(), 0);
    }

    // The alt and value texts are read from the page: a page that refuses the
    // read ends the test with an error, while other types are never read.
    void isSubmitButtonReadFailure()
    {
        MemoryDocument doc(page({input("submit", "b", "Submit")}));
        doc.data().elements[0].failReads = true;
        QVERIFY_THROWS_EXCEPTION(PageError, IsSubmitButton(*doc.element(0), "SUBMIT"));
        QVERIFY(!IsSubmitButton(*doc.element(0), "BUTTON"));
    }

    // Which button of a document is clicked; -1: none, and the message.
    void click_data()
    {
        QTest::addColumn<QList<ElementData>>("elements");
        QTest::addColumn<int>("clicked");

        QTest::newRow("one Submit") << QList<ElementData>{
            input("text", "url"), input("submit", "", "Submit")} << 1;
        // Of two accepted buttons the later one, index 2, is clicked, so all candidates are judged
        // before any click.
        QTest::newRow("search Go after Submit") << QList<ElementData>{
            input("submit", "", "Submit"), input("text", "q"), input("submit", "", "Go")} << 2;
        QTest::newRow("accepted before rejected") << QList<ElementData>{
            input("submit", "", "Send"), input("submit", "", "Go back")} << 0;
        QTest::newRow("image button") << QList<ElementData>{
            input("image", "", "", "Add my feed"), input("submit", "", "Submit", "Cancel")} << 0;
        // A type attribute written in upper case still counts as submit.
        QTest::newRow("Submit typed upper") << QList<ElementData>{
            input("SUBMIT", "", "Add")} << 0;
        // Only input elements are judged; a button element with the text Submit is passed over.
        QTest::newRow("BUTTON element only") << QList<ElementData>{
            input("text", "url"), other("button", "", "Submit")} << -1;
        QTest::newRow("input type button only") << QList<ElementData>{
            input("button", "", "Submit")} << -1;
        QTest::newRow("reset only") << QList<ElementData>{
            input("reset", "", "Reset")} << -1;
        QTest::newRow("all rejected") << QList<ElementData>{
            input("submit", "", "Submit now"), input("image", "", "", "Cancel")} << -1;
        QTest::newRow("no elements") << QList<ElementData>{} << -1;
    }
    // The message list starts non-empty to show that ClickSubmitButton appends rather than
    // replaces, and that it adds nothing on success. The click is checked in both the recorded
    // operations and each element's counter, so only the chosen element is clicked, and only once.
    void click()
    {
        QFETCH(QList<ElementData>, elements);
        QFETCH(int, clicked);

        MemoryDocument doc(page(elements));
        QStringList messages{QStringLiteral("earlier message")};
        ClickSubmitButton(&doc, messages);

        QStringList expectedMessages{QStringLiteral("earlier message")};
        if (clicked < 0) {
            expectedMessages.append(kNotFound);
            QCOMPARE(describe(doc.operations()), QStringList());
        } else {
            QCOMPARE(describe(doc.operations()), QStringList{QStringLiteral("click %1").arg(clicked)});
        }
        QCOMPARE(messages, expectedMessages);
        for (int i = 0; i < doc.data().elements.size(); ++i)
            QCOMPARE(doc.data().elements[i].clicks, i == clicked ? 1 : 0);
    }

    // A null document is handled like one without buttons: only the message is added.
    void noDocument()
    {
        QStringList messages;
        ClickSubmitButton(nullptr, messages);
        QCOMPARE(messages, QStringList{kNotFound});
    }

    // A refused call ends the pass: nothing is clicked and no message is added.
    void failure_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("failingElement");
        // Element 1's read fails after element 0 has matched; the exception comes before element 0
        // could be clicked.
        QTest::newRow("read refused after a match") << "reads" << 1;
        // Element 1, "Go", is the one the pass picks, as in the "search Go after Submit" row.
        QTest::newRow("click refused") << "click" << 1;
    }
    // A refused click records no operation, and element 0's zero count shows that the pass does
    // not fall back to the other button.
    void failure()
    {
        QFETCH(QString, failure);
        QFETCH(int, failingElement);

        MemoryDocument doc(page({input("submit", "", "Submit"), input("submit", "", "Go")}));
        if (failure == "reads")
            doc.data().elements[failingElement].failReads = true;
        else
            doc.data().elements[failingElement].failClick = true;

        QStringList messages;
        QVERIFY_THROWS_EXCEPTION(PageError, ClickSubmitButton(&doc, messages));
        QCOMPARE(messages, QStringList());
        QCOMPARE(describe(doc.operations()), QStringList());
        QCOMPARE(doc.data().elements[0].clicks, 0);
    }
};

VAREMBRA_TEST_MAIN(TestSubmitFinder)
#include "tst_submitfinder.moc"
