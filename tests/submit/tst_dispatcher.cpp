/*
 * Tests ProcessPage, which takes a page document, a mode text and a ProcessContext. It runs one
 * routine over the top document or, when that is a frameset, over each frame's document in order.
 * Each case builds in-memory data from the page fixtures, runs ProcessPage and checks four things:
 * the readable list of recorded operations, the paths of the documents processed, the messages and
 * the error. A path is empty for the top document and {n} for frame n. A failure in any document
 * ends the run, and changes made before it are kept.
 */
#include "submit/dispatcher.h"

#include "pagefixtures.h"
#include "util/testmain.h"

using namespace fixtures;

namespace {

// The message added once for each processed document in which submit mode finds no button.
const QString kNotFound = QStringLiteral("Submit button not found.");
// The write the fill routine makes into element 0 of a page built from mixedForm or a one-field
// page. Frame cases add a "frame n: " prefix to it.
const QString kUrlWrite = QStringLiteral("value 0 http://feeds.example.org/news.xml");

using Paths = QList<QList<int>>;

// Credentials are callables rather than texts, so a case can count how often, and when,
// ProcessPage reads them.
ProcessContext sampleContext()
{
    ProcessContext context;
    context.feed = sampleFeed();
    context.userName = [] { return QStringLiteral("feedowner"); };
    context.password = [] { return QStringLiteral("pw"); };
    return context;
}

// A document with a field for each routine: a URL field for the matcher, a
// user and a password field for the login filler, a box, and a button.
QList<ElementData> mixedForm()
{
    // Indices 0 to 4 as the expected operations use them: fill writes 0 and checks 3, login writes
    // 1 and 2, and the button is 4.
    return {
        input("text", "homepage"),
        input("text", "username"),
        input("password", "pw"),
        input("checkbox", "agree"),
        input("submit", "", "Go"),
    };
}

} // namespace

class TestDispatcher : public QObject
{
    Q_OBJECT
private slots:
    void modes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("expectedOps");

        // Fill writes the feed URL and checks the box. It neither touches the login fields nor
        // clicks.
        const QStringList fill{kUrlWrite, "check 3"};
        QTest::newRow("empty: fill") << "" << fill;
        QTest::newRow("other text: fill") << "fill" << fill;
        QTest::newRow("submit") << "submit" << QStringList{"click 4"};
        // Login fills the user name and password, checks the box and clicks, in element order.
        QTest::newRow("login") << "login"
                               << QStringList{"value 1 feedowner", "value 2 pw", "check 3", "click 4"};
        // Only the exact texts select the other routines.
        QTest::newRow("Submit: fill") << "Submit" << fill;
        QTest::newRow("LOGIN: fill") << "LOGIN" << fill;
        // A trailing blank is not trimmed away, so this text also selects fill.
        QTest::newRow("submit with blank: fill") << "submit " << fill;
    }
    void modes()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, expectedOps);

        MemoryDocument doc(page(mixedForm()));
        const ProcessResult result = ProcessPage(&doc, mode, sampleContext());

        QCOMPARE(describe(doc.operations()), expectedOps);
        // One entry with an empty path: only the top document was processed.
        QCOMPARE(result.processedDocuments, Paths{{}});
        QCOMPARE(result.messages, QStringList());
        QVERIFY(!result.error);
    }

    // More than 3 UTF-16 units of body text make an ordinary page; at most 3
    // and no frames, nothing is processed.
    void bodyTextThreshold_data()
    {
        QTest::addColumn<QString>("bodyText");
        QTest::addColumn<bool>("processed");

        QTest::newRow("empty") << "" << false;
        QTest::newRow("3 characters") << "abc" << false;
        QTest::newRow("4 characters") << "abcd" << true;
        // Blanks and line breaks count, because the length is taken untrimmed; this text is four
        // units long.
        QTest::newRow("4 blanks") << "  \n " << true;
        // The length is counted in UTF-16 units, so a character outside the Basic Multilingual
        // Plane counts as two.
        QTest::newRow("one emoji: 2 units") << QString::fromUtf8("\U0001F600") << false;
        QTest::newRow("two emoji: 4 units") << QString::fromUtf8("\U0001F600\U0001F600") << true;
    }
    void bodyTextThreshold()
    {
        QFETCH(QString, bodyText);
        QFETCH(bool, processed);

        MemoryDocument doc(page({input("text", "homepage")}, bodyText));
        const ProcessResult result = ProcessPage(&doc, QString(), sampleContext());

        QCOMPARE(result.processedDocuments, processed ? Paths{{}} : Paths{});
        QCOMPARE(describe(doc.operations()), processed ? QStringList{kUrlWrite} : QStringList());
        QVERIFY(!result.error);
    }

    void nullDocument()
    {
        // A null document is no error: nothing is processed and nothing is reported.
        const ProcessResult result = ProcessPage(nullptr, QStringLiteral("submit"), sampleContext());
        QCOMPARE(result.messages, QStringList());
        QCOMPARE(result.processedDocuments, Paths{});
        QVERIFY(!result.error);
    }

    // Frame documents are handed over in frame order, whatever their own
    // body text holds.
    void framesetFramesInOrder()
    {
        // The navigation frame has no text and the form frame has only two units, both at or below
        // the top-page threshold. Both are still processed, because the threshold applies only to
        // the top document.
        auto nav = page({other("a", "home"), other("a", "about")}, QString());
        auto form = page({input("text", "rss_url"), input("checkbox", "agree")}, QStringLiteral("ab"));
        MemoryDocument doc(frameset({frame(nav), frame(form)}));

        const ProcessResult result = ProcessPage(&doc, QString(), sampleContext());

        QCOMPARE(result.processedDocuments, (Paths{{0}, {1}}));
        // Frame 0 has no fields, so it records nothing. In frame 1 the field is index 0 and the
        // box is index 1.
        QCOMPARE(describe(doc.operations()),
                 (QStringList{"frame 1: " + kUrlWrite, "frame 1: check 1"}));
        // The write reaches the fixture's own data: the MemoryDocument works on the DocumentData
        // this shared pointer holds.
        QCOMPARE(form->elements[0].value, sampleFeed().Url);
        QVERIFY(!result.error);
    }

    void framesWithoutHtmlDocumentSkipped()
    {
        // Frames without a window, or with a document that is not HTML, are passed over silently,
        // unlike an inaccessible one. They get no path in the result.
        MemoryDocument doc(frameset({
            frameOfKind(FrameData::Kind::NoWindow),
            frameOfKind(FrameData::Kind::NotHtml),
            frame(page({input("text", "homepage")})),
        }));
        const ProcessResult result = ProcessPage(&doc, QString(), sampleContext());

        QCOMPARE(result.processedDocuments, Paths{{2}});
        QCOMPARE(describe(doc.operations()), QStringList{"frame 2: " + kUrlWrite});
        QCOMPARE(doc.data().frames[0].document->elements[0].value, QString());
        QCOMPARE(doc.data().frames[1].document->elements[0].value, QString());
        QVERIFY(!result.error);
    }

    // A frame whose document cannot be had ends the run: the frames before it
    // keep their changes, the ones after it are not reached.
    void inaccessibleFrameEndsRun()
    {
        auto first = page({input("text", "homepage")});
        auto last = page({input("text", "homepage")});
        MemoryDocument doc(frameset({frame(first), frameOfKind(FrameData::Kind::Inaccessible), frame(last)}));

        const ProcessResult result = ProcessPage(&doc, QString(), sampleContext());

        QCOMPARE(result.processedDocuments, Paths{{0}});
        QCOMPARE(describe(doc.operations()), QStringList{"frame 0: " + kUrlWrite});
        QCOMPARE(first->elements[0].value, sampleFeed().Url);
        QCOMPARE(last->elements[0].value, QString());
        // The error names the frame by its index in the frameset.
        QCOMPARE(result.error, std::optional<QString>(QStringLiteral("The document of frame 1 cannot be read.")));
    }

    // Each frame gets its own submit-button search: one click, and the
    // message once for each frame without a button.
    void threeFramesOneSubmitButton()
    {
        // Frame 1's button is its element 1. Frames 0 and 2 each add the not-found message.
        MemoryDocument doc(frameset({
            frame(page({other("a", "home")})),
            frame(page({input("text", "url"), input("submit", "", "Submit")})),
            frame(page({input("text", "q")})),
        }));
        const ProcessResult result = ProcessPage(&doc, QStringLiteral("submit"), sampleContext());

        QCOMPARE(result.processedDocuments, (Paths{{0}, {1}, {2}}));
        QCOMPARE(describe(doc.operations()), QStringList{"frame 1: click 1"});
        QCOMPARE(result.messages, (QStringList{kNotFound, kNotFound}));
        QVERIFY(!result.error);
    }

    void ordinaryPageIgnoresItsFrames()
    {
        auto inner = page({input("text", "homepage"), input("submit", "", "Submit")});
        // The top page has enough body text to be an ordinary page, so only its own elements are
        // searched. The button inside its frame is never clicked.
        auto top = page({input("text", "title")}, QStringLiteral("Add your feed below"));
        top->frames = {frame(inner)};
        MemoryDocument doc(top);

        const ProcessResult result = ProcessPage(&doc, QStringLiteral("submit"), sampleContext());

        QCOMPARE(result.processedDocuments, Paths{{}});
        QCOMPARE(result.messages, QStringList{kNotFound});
        QCOMPARE(describe(doc.operations()), QStringList());
        QCOMPARE(inner->elements[1].clicks, 0);
    }

    void onlyOneLevelOfFrames()
    {
        auto nested = page({input("text", "homepage")});
        // Frame 0 is itself a frameset. It is processed as a document of its own and records
        // nothing, since it has no elements, while the frame inside it is not visited.
        auto middle = frameset({frame(nested)});
        MemoryDocument doc(frameset({frame(middle)}));

        const ProcessResult result = ProcessPage(&doc, QString(), sampleContext());

        QCOMPARE(result.processedDocuments, Paths{{0}});
        QCOMPARE(describe(doc.operations()), QStringList());
        QVERIFY(!result.error);
    }

    void noBodyNoChange()
    {
        auto data = page(mixedForm());
        // Without a body every mode fails, even though the page has fields and a frame. All three
        // runs use the same document, whose operation list spans them, so the empty list at the
        // end covers every mode.
        data->hasBody = false;
        data->frames = {frame(page({input("text", "homepage")}))};
        MemoryDocument doc(data);

        for (const QString &mode : {QString(), QStringLiteral("submit"), QStringLiteral("login")}) {
            const ProcessResult result = ProcessPage(&doc, mode, sampleContext());
            QVERIFY(result.error);
            QCOMPARE(result.processedDocuments, Paths{});
            QCOMPARE(result.messages, QStringList());
        }
        QCOMPARE(describe(doc.operations()), QStringList());
    }

    // A refused call inside the routine ends the run with the error; changes
    // made before it are kept, later elements are not reached.
    void failureInRoutine_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("element");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("keptOps");

        // Each row names the element that refuses, what it refuses, and the operations made before
        // the refusal. The second row shows that fill reads element 1 after writing the URL. The
        // submit rows show that the button is read before it is clicked.
        QTest::newRow("fill, box refuses write") << "" << 3 << "writes" << QStringList{kUrlWrite};
        QTest::newRow("fill, field refuses read") << "" << 1 << "reads" << QStringList{kUrlWrite};
        QTest::newRow("login, password refuses write")
            << "login" << 2 << "writes" << QStringList{"value 1 feedowner"};
        QTest::newRow("login, button refuses click")
            << "login" << 4 << "click" << QStringList{"value 1 feedowner", "value 2 pw", "check 3"};
        QTest::newRow("submit, button refuses read") << "submit" << 4 << "reads" << QStringList();
        QTest::newRow("submit, button refuses click") << "submit" << 4 << "click" << QStringList();
    }
    void failureInRoutine()
    {
        QFETCH(QString, mode);
        QFETCH(int, element);
        QFETCH(QString, failure);
        QFETCH(QStringList, keptOps);

        MemoryDocument doc(page(mixedForm()));
        // data() gives the document's own data, so the failure flags set through this reference
        // take effect in the run.
        ElementData &failing = doc.data().elements[element];
        failing.failWrites = failure == "writes";
        failing.failReads = failure == "reads";
        failing.failClick = failure == "click";

        const ProcessResult result = ProcessPage(&doc, mode, sampleContext());

        QVERIFY(result.error);
        QVERIFY(!result.error->isEmpty());
        QCOMPARE(result.processedDocuments, Paths{{}});
        QCOMPARE(result.messages, QStringList());
        QCOMPARE(describe(doc.operations()), keptOps);
        // In no row does the button count a click, not even in the row where the click itself is
        // refused.
        QCOMPARE(doc.data().elements[4].clicks, 0);
    }

    void failureInFrameEndsRun()
    {
        auto first = page({input("text", "homepage"), input("checkbox", "agree")});
        // The box in frame 0 refuses its write after the URL is written. The error ends the whole
        // run, so frame 1 is never processed.
        first->elements[1].failWrites = true;
        auto second = page({input("text", "homepage")});
        MemoryDocument doc(frameset({frame(first), frame(second)}));

        const ProcessResult result = ProcessPage(&doc, QString(), sampleContext());

        QVERIFY(result.error);
        QCOMPARE(result.processedDocuments, Paths{{0}});
        QCOMPARE(describe(doc.operations()), QStringList{"frame 0: " + kUrlWrite});
        QCOMPARE(second->elements[0].value, QString());
    }

    // The user name and password are read when each frame's login runs, not
    // once for the whole run.
    void loginReadsCredentialsForEachDocument()
    {
        int userReads = 0;
        int passwordReads = 0;
        ProcessContext context = sampleContext();
        // Each read returns a text numbered by its count, so the expected operations show which
        // read fed which frame.
        context.userName = [&userReads] { return QStringLiteral("user%1").arg(++userReads); };
        context.password = [&passwordReads] { return QStringLiteral("pw%1").arg(++passwordReads); };

        const QList<ElementData> login{input("text", "login"), input("password", "pass")};
        MemoryDocument doc(frameset({frame(page(login)), frame(page(login))}));
        const ProcessResult result = ProcessPage(&doc, QStringLiteral("login"), context);

        QCOMPARE(userReads, 2);
        QCOMPARE(passwordReads, 2);
        QCOMPARE(describe(doc.operations()), (QStringList{
                                                 "frame 0: value 0 user1",
                                                 "frame 0: value 1 pw1",
                                                 "frame 1: value 0 user2",
                                                 "frame 1: value 1 pw2",
                                             }));
        // Login mode reports nothing when there is no button to click.
        QCOMPARE(result.messages, QStringList());
    }

    void loginWithEmptyCredentials()
    {
        ProcessContext context = sampleContext();
        context.userName = [] { return QString(); };
        context.password = nullptr; // an unset source reads as empty text
        MemoryDocument doc(page({input("text", "username", "old"), input("password", "pw", "old")}));

        const ProcessResult result = ProcessPage(&doc, QStringLiteral("login"), context);

        QVERIFY(!result.error);
        // Empty credentials are still written, replacing "old". describe trims its result, so an
        // empty write reads "value 0" with no trailing blank.
        QCOMPARE(describe(doc.operations()), (QStringList{"value 0", "value 1"}));
        QCOMPARE(doc.data().elements[1].value, QString());
    }
};

VAREMBRA_TEST_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
