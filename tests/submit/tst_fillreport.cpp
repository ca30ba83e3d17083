// What a fill reports (fields written and why, boxes ticked, fields skipped
// because the user cannot see them, the captcha, required fields left empty),
// the fill bar's texts made from it, and the undo of a run's changes, on
// in-memory documents.

#include "submit/dispatcher.h"
#include "submit/memorydocument.h"
#include "submit/pageprocessor.h"

#include <QtTest>

namespace {

// Builds a form control from a type, a name and an optional value. Visibility defaults to true, so
// callers pass false only for the hidden twins that a run must leave alone. The tag stays at its
// default.
ElementData input(const QString &type, const QString &name, const QString &value = {}, bool visible = true)
{
    ElementData e;
    e.type = type;
    e.name = name;
    e.value = value;
    e.view.visible = visible;
    return e;
}

// Builds an element known only by its tag. The type is cleared so the element carries no input
// type, for example the html, body, textarea and select entries.
ElementData tag(const char *name)
{
    ElementData e;
    e.tag = QString::fromLatin1(name);
    e.type.clear();
    return e;
}

// Wraps the elements in a fresh document with fixed body text. Each element's position in the list
// is the index that the assertions check later. Index 0 is usually the html tag.
std::shared_ptr<DocumentData> documentOf(QList<ElementData> elements)
{
    auto d = std::make_shared<DocumentData>();
    d->bodyText = QStringLiteral("Add your feed to the directory");
    d->elements = std::move(elements);
    return d;
}

// Holds the feed data and the login callbacks shared by the tests. The login test expects the
// strings these lambdas return to end up in the user name and password fields.
ProcessContext feedContext()
{
    ProcessContext context;
    context.feed.Url = QStringLiteral("http://example.org/rss.xml");
    context.feed.EMail = QStringLiteral("me@example.org");
    context.feed.Category = QStringLiteral("News");
    context.userName = [] { return QStringLiteral("alice"); };
    context.password = [] { return QStringLiteral("secret"); };
    return context;
}

// Turns each reference into "name@index" so a whole list can be compared in one QCOMPARE with its
// order kept. For example, a box named agree at index 6 becomes "agree@6".
QStringList names(const QList<FilledFieldRef> &fields)
{
    QStringList out;
    for (const FilledFieldRef &field : fields)
        out.append(QStringLiteral("%1@%2").arg(field.name).arg(field.index));
    return out;
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies rows to the slot of the
// same name without that suffix.
class TestFillReport : public QObject
{
    Q_OBJECT
private slots:
    void fillSkipsWhatCannotBeSeen();
    void loginSkipsWhatCannotBeSeen();
    void requiredEmpty();
    void captchaInFrames();
    void submitHoldsBackOnAnEmptyCaptcha_data();
    void submitHoldsBackOnAnEmptyCaptcha();
    void smartHookIsAskedBeforeTheFill();
    void summaryText_data();
    void summaryText();
    void detailsText();
    void undoPutsBackWhatTheRunChanged();
};

void TestFillReport::fillSkipsWhatCannotBeSeen()
{
    // Indexes 2, 5, 7 and 9 are invisible. Index 5 ("notes") matches no rule, so it must not
    // appear among the skipped fields.
    auto data = documentOf({tag("html"), tag("body"), input("text", "rss_url", {}, false), input("text", "rss_url"),
                            input("text", "email"), input("text", "notes", "mine", false),
                            input("checkbox", "agree"), input("checkbox", "trap", {}, false),
                            input("checkbox", "already"), input("radio", "r", {}, false)});
    // "already" starts checked. It ends checked too, yet the report must not list it as ticked by
    // the run.
    data->elements[8].checked = true;
    MemoryDocument document(data);
    // An empty action string asks for a plain fill, as opposed to the "login" and "submit" actions
    // used below.
    const ProcessResult result = ProcessPage(&document, QString(), feedContext());
    QVERIFY(!result.error);
    // The hidden twins keep what they held.
    QCOMPARE(data->elements[2].value, QString());
    QCOMPARE(data->elements[3].value, QString("http://example.org/rss.xml"));
    QCOMPARE(data->elements[4].value, QString("me@example.org"));
    QVERIFY(!data->elements[7].checked);
    QVERIFY(!data->elements[9].checked);
    QVERIFY(data->elements[6].checked);

    const FillReport &report = result.fill;
    // Two entries are expected: the URL at index 3 and the e-mail at index 4. The feed's category
    // finds no field in this document.
    QCOMPARE(report.written.size(), 2);
    QCOMPARE(report.written[0].name, QString("rss_url"));
    QCOMPARE(report.written[0].index, 3);
    QCOMPARE(report.written[0].value, QString("http://example.org/rss.xml"));
    // The reason is a full phrase naming the matched keyword, which detailsText later prints after
    // "because of".
    QCOMPARE(report.written[0].reason, QString("the keyword \"URL\" in its name"));
    QCOMPARE(report.written[1].reason, QString("the keyword \"mail\" in its name"));
    // A box ticked already was not ticked by the fill.
    QCOMPARE(names(report.ticked), QStringList({"agree@6"}));
    // Only fields the rules would have filled count as skipped ("notes"
    // matches no keyword).
    QCOMPARE(names(report.skippedInvisible), QStringList({"rss_url@2", "trap@7", "r@9"}));
    QVERIFY(!report.captcha);
    QVERIFY(report.requiredEmpty.isEmpty());
}

void TestFillReport::loginSkipsWhatCannotBeSeen()
{
    // Holds a hidden and a visible twin for the user name and for the password, a hidden box and a
    // submit button at index 6.
    auto data = documentOf({tag("html"), input("text", "username", {}, false), input("text", "username"),
                            input("password", "pw", {}, false), input("password", "pw"),
                            input("checkbox", "remember", {}, false), input("submit", "go", "Sign in")});
    MemoryDocument document(data);
    // Per the checks below, the "login" action writes the credentials into the visible fields and
    // clicks the submit button once.
    const ProcessResult result = ProcessPage(&document, QStringLiteral("login"), feedContext());
    QVERIFY(!result.error);
    QCOMPARE(data->elements[1].value, QString());
    QCOMPARE(data->elements[2].value, QString("alice"));
    QCOMPARE(data->elements[3].value, QString());
    QCOMPARE(data->elements[4].value, QString("secret"));
    QVERIFY(!data->elements[5].checked);
    QCOMPARE(data->elements[6].clicks, 1);
    // Every hidden control appears here in document order, the hidden check box included.
    QCOMPARE(names(result.fill.skippedInvisible), QStringList({"username@1", "pw@3", "remember@5"}));
    QCOMPARE(result.fill.written.size(), 2);
    QCOMPARE(result.fill.written[0].reason, QString("the keyword \"User\" in its name"));
    // The secret flag marks the password entry so that the report texts can hide its value, as
    // detailsText checks.
    QVERIFY(!result.fill.written[0].secret);
    QVERIFY(result.fill.written[1].secret);
}

void TestFillReport::requiredEmpty()
{
    // Marks a copy of the element as required and sets its visibility. The element is taken by
    // value, so each call yields an independent element.
    auto required = [](ElementData e, bool visible = true) {
        e.view.required = true;
        e.view.visible = visible;
        return e;
    };
    ElementData area = tag("textarea");
    area.name = QStringLiteral("description");
    ElementData select = tag("select");
    select.name = QStringLiteral("lang");
    ElementData chosen = tag("select");
    chosen.name = QStringLiteral("kind");
    chosen.value = QStringLiteral("blog");
    ElementData disabled = input("text", "code");
    disabled.view.disabled = true;
    // Layout: 1 rss_url (filled by the run), 2 title, 3 textarea, 4 empty select, 5 select with a
    // value, 6 box, 7 invisible trap, 8 disabled, 9–10 radio group plan, 11–12 radio group size,
    // 13 text already holding "x".
    auto data = documentOf({tag("html"), required(input("text", "rss_url")), required(input("text", "title")),
                            required(area), required(select), required(chosen), required(input("checkbox", "terms")),
                            required(input("text", "trap"), false), required(disabled),
                            required(input("radio", "plan")), required(input("radio", "plan")),
                            required(input("radio", "size")), input("radio", "size"),
                            required(input("text", "filled", "x"))});
    // Checks the second size button so that the size group already has a choice before the run.
    data->elements[12].checked = true;
    MemoryDocument document(data);
    const ProcessResult result = ProcessPage(&document, QString(), feedContext());
    // The fill ticks every radio button and check box; what is left: the
    // title, the text area and the list without a value. A radio group
    // counts once.
    QCOMPARE(names(result.fill.requiredEmpty), QStringList({"title@2", "description@3", "lang@4"}));

    ProcessContext noBoxes = feedContext();
    // A second run with the "submit" action over a required radio group and a required box. The
    // expected list puts terms@3 before plan@1, and the group appears once, under its first
    // button's index.
    auto data2 = documentOf({tag("html"), required(input("radio", "plan")), required(input("radio", "plan")),
                             required(input("checkbox", "terms"), true)});
    MemoryDocument submitDocument(data2);
    data2->elements[3].view.required = true;
    const ProcessResult submit = ProcessPage(&submitDocument, QStringLiteral("submit"), noBoxes);
    QCOMPARE(names(submit.fill.requiredEmpty), QStringList({"terms@3", "plan@1"}));
}

void TestFillReport::captchaInFrames()
{
    // The top document has no fields of its own and two frames. Frame 0 is an empty menu. Frame 1
    // holds the form, with its captcha flagged at element 2 of that frame's own list.
    FrameData menu;
    menu.document = documentOf({tag("html")});
    menu.document->bodyText.clear();
    FrameData form;
    form.document = documentOf({tag("html"), input("text", "rss_url"), input("text", "captcha_code")});
    form.document->captcha = true;
    form.document->captchaField = 2;
    auto top = std::make_shared<DocumentData>();
    top->elements = {tag("html"), tag("frameset")};
    top->frames = {menu, form};
    MemoryDocument document(top);
    const ProcessResult result = ProcessPage(&document, QString(), feedContext());
    QVERIFY(result.fill.captcha);
    QVERIFY(result.fill.captchaField);
    // The frame is a path of frame indexes from the top document, so {1} is the second child
    // frame. The index counts within that frame's document.
    QCOMPARE(result.fill.captchaField->frame, QList<int>({1}));
    QCOMPARE(result.fill.captchaField->index, 2);
    QCOMPARE(result.fill.captchaField->name, QString("captcha_code"));
    // Written entries carry the same frame path, so the URL written in frame 1 is reported with
    // it.
    QCOMPARE(result.fill.written[0].frame, QList<int>({1}));
}

void TestFillReport::submitHoldsBackOnAnEmptyCaptcha_data()
{
    // Each row gives the text already in the captcha field, whether the context allows submitting
    // with an empty captcha, and whether the submit button should end up clicked. Text of spaces
    // only counts as empty.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("anyway");
    QTest::addColumn<bool>("clicked");
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("spaces only") << QString("  ") << false << false;
    QTest::newRow("empty, submit anyway") << QString() << true << true;
    QTest::newRow("typed") << QString("x7k2") << false << true;
}

void TestFillReport::submitHoldsBackOnAnEmptyCaptcha()
{
    QFETCH(QString, typed);
    QFETCH(bool, anyway);
    QFETCH(bool, clicked);
    // The captcha field is element 1 and the submit button is element 2.
    auto data = documentOf({tag("html"), input("text", "captcha", typed), input("submit", "go", "Add")});
    data->captcha = true;
    data->captchaField = 1;
    MemoryDocument document(data);
    ProcessContext context = feedContext();
    context.submitDespiteEmptyCaptcha = anyway;
    const ProcessResult result = ProcessPage(&document, QStringLiteral("submit"), context);
    QCOMPARE(data->elements[2].clicks, clicked ? 1 : 0);
    // When the click is held back, the result flags the empty captcha rather than adding a
    // message.
    QCOMPARE(result.captchaEmpty, !clicked);
    QVERIFY(result.messages.isEmpty());
    QVERIFY(result.fill.captcha);
    // This fixed question text does not depend on the row.
    QCOMPARE(emptyCaptchaQuestion(), QString("The captcha field is empty. Submit anyway?"));
}

void TestFillReport::smartHookIsAskedBeforeTheFill()
{
    auto data = documentOf({tag("html"), input("text", "rss_url")});
    MemoryDocument document(data);
    ProcessContext context = feedContext();
    QStringList seen;
    // The hook records element 1's value at the moment it is called. Getting an empty string back
    // proves it ran before the fill wrote the URL. Its return value, 3, is copied into the report.
    context.smartWouldDiffer = [&seen](PageDocument &doc, const FeedInfo &) {
        seen.append(doc.element(1)->property(QStringLiteral("value")));
        return 3;
    };
    const ProcessResult result = ProcessPage(&document, QString(), context);
    QCOMPARE(seen, QStringList({QString()}));
    QCOMPARE(result.fill.smartWouldDiffer, 3);
    // Not for login.
    const ProcessResult login = ProcessPage(&document, QStringLiteral("login"), context);
    QCOMPARE(login.fill.smartWouldDiffer, 0);
}

void TestFillReport::summaryText_data()
{
    // Each row gives the number of written entries, ticked boxes and skipped fields, the captcha
    // flag, the smart-difference count and the expected text. Worked example: 2, 1, 3 joins fields
    // and the box with a comma and adds the skipped part after a semicolon. Nouns switch between
    // singular and plural by count, and all zeros give "Filled no fields."
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("ticked");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<bool>("captcha");
    QTest::addColumn<int>("smart");
    QTest::addColumn<QString>("text");
    QTest::newRow("3 and 1") << 3 << 1 << 0 << false << 0 << "Filled 3 fields, ticked 1 box.";
    QTest::newRow("1 and 2") << 1 << 2 << 0 << false << 0 << "Filled 1 field, ticked 2 boxes.";
    QTest::newRow("fields only") << 2 << 0 << 0 << false << 0 << "Filled 2 fields.";
    QTest::newRow("boxes only") << 0 << 1 << 0 << false << 0 << "Ticked 1 box.";
    QTest::newRow("nothing") << 0 << 0 << 0 << false << 0 << "Filled no fields.";
    QTest::newRow("skipped") << 2 << 1 << 3 << false << 0
                             << "Filled 2 fields, ticked 1 box; left 3 hidden fields alone.";
    QTest::newRow("one skipped") << 1 << 0 << 1 << false << 0 << "Filled 1 field; left 1 hidden field alone.";
    QTest::newRow("captcha") << 1 << 0 << 0 << true << 0
                             << "Filled 1 field. This page has a captcha: type it in yourself.";
    QTest::newRow("smart") << 1 << 0 << 0 << false << 2
                           << "Filled 1 field. Smart filling would fill 2 fields differently.";
    QTest::newRow("smart one") << 1 << 0 << 0 << false << 1
                               << "Filled 1 field. Smart filling would fill 1 field differently.";
}

void TestFillReport::summaryText()
{
    QFETCH(int, written);
    QFETCH(int, ticked);
    QFETCH(int, skipped);
    QFETCH(bool, captcha);
    QFETCH(int, smart);
    QFETCH(QString, text);
    FillReport report;
    // Only the list sizes, the captcha flag and the smart count are set. The entries are
    // default-built, which suffices because the expected summaries name no fields.
    for (int i = 0; i < written; ++i)
        report.written.append(WrittenField());
    for (int i = 0; i < ticked; ++i)
        report.ticked.append(FilledFieldRef());
    for (int i = 0; i < skipped; ++i)
        report.skippedInvisible.append(FilledFieldRef());
    report.captcha = captcha;
    report.smartWouldDiffer = smart;
    QCOMPARE(fillSummaryText(report), text);
}

void TestFillReport::detailsText()
{
    // Expected sections come in this order: written, ticked, skipped, captcha, required. Entries
    // are indented two spaces. Frame path {1} prints as "frame 2", and a secret value is shown as
    // "(password)".
    FillReport report;
    WrittenField url;
    url.index = 3;
    url.name = QStringLiteral("rss_url");
    url.value = QStringLiteral("http://example.org/rss.xml");
    // keywordReason builds the same phrase the fill reports, so the printed line reads "because of
    // the keyword "URL" in its name".
    url.reason = keywordReason(QStringLiteral("URL"));
    WrittenField password;
    password.frame = {1};
    password.index = 5;
    password.name = QStringLiteral("pw");
    password.value = QStringLiteral("secret");
    password.reason = QStringLiteral("a password field");
    password.secret = true;
    report.written = {url, password};
    report.ticked = {FilledFieldRef{{}, 7, QStringLiteral("agree")}};
    report.skippedInvisible = {FilledFieldRef{{}, 2, QStringLiteral("homepage")}};
    report.captcha = true;
    report.captchaField = FilledFieldRef{{}, 9, QStringLiteral("captcha_code")};
    report.requiredEmpty = {FilledFieldRef{{}, 4, QStringLiteral("title")}};
    const QString text = fillDetailsText(report);
    QCOMPARE(text.split(QLatin1Char('\n')),
             QStringList({"Fields written:",
                          "  rss_url: \"http://example.org/rss.xml\", because of the keyword \"URL\" in its name",
                          "  pw in frame 2: (password), because of a password field", "Boxes ticked:", "  agree",
                          "Left alone because they cannot be seen on the page:", "  homepage",
                          "Captcha: type it into captcha_code.", "Required by the page and still empty:",
                          "  title"}));
    // Checks that the password value itself appears nowhere in the text.
    QVERIFY(!text.contains(QLatin1String("secret")));
    // A report with nothing in it collapses to a single line.
    QCOMPARE(fillDetailsText(FillReport()), QString("Nothing was filled."));
}

void TestFillReport::undoPutsBackWhatTheRunChanged()
{
    // Before the run, rss_url holds "typed", email is empty, and 7 is a submit button.
    auto data = documentOf({tag("html"), input("text", "rss_url", "typed"), input("text", "email"),
                            input("checkbox", "agree"), input("checkbox", "kept"), input("radio", "plan", "a"),
                            input("radio", "plan", "b"), input("submit", "go", "Send")});
    data->elements[4].checked = true; // plan a was chosen
    data->elements[3].checked = true;
    // A snapshot taken before the run. The loop below compares every element's value and checked
    // state against it.
    const DocumentData before = *data;
    MemoryDocument document(data);
    ProcessPage(&document, QString(), feedContext());
    // Takes the current data, the recorded operation log and how many of those operations were
    // applied. Passing the full count asks to revert all of them.
    const QList<DocumentOp> undo = undoOperations(document.data(), document.operations(),
                                                  int(document.operations().size()));
    // Apply the undo to the state after the fill, as the page would: a
    // radio button checked unchecks the others of its group.
    DocumentData after = document.data();
    for (const DocumentOp &op : undo) {
        ElementData &e = after.elements[op.index];
        if (op.kind == DocumentOp::Kind::SetValue) {
            e.value = op.value;
        } else {
            e.checked = op.checked;
            // Undo operations set one element's checked state only. Without this step, restoring
            // one radio button would leave another of its group checked and fail the comparison.
            if (op.checked && e.type == QLatin1String("radio")) {
                for (ElementData &other : after.elements) {
                    if (&other != &e && other.type == QLatin1String("radio") && other.name == e.name)
                        other.checked = false;
                }
            }
        }
    }
    for (int i = 0; i < before.elements.size(); ++i) {
        QCOMPARE(after.elements[i].value, before.elements[i].value);
        QCOMPARE(after.elements[i].checked, before.elements[i].checked);
    }
    // Only what was applied is undone.
    QVERIFY(undoOperations(document.data(), document.operations(), 0).isEmpty());
    // With a count of 1, only the first recorded operation is reverted. Here that is the write to
    // rss_url at index 1, which goes back to "typed".
    const QList<DocumentOp> first = undoOperations(document.data(), document.operations(), 1);
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0].index, 1);
    QCOMPARE(first[0].value, QString("typed"));
}

// Runs the tests under a QCoreApplication without a GUI. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFillReport)
#include "tst_fillreport.moc"
