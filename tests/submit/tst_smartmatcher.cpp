/*
 * Exercises the smart form matcher on in-memory documents built from fixture field specs. Each
 * test builds a form, runs a matcher entry point, and reads back element values, ticks, clicks,
 * recorded operations and the SmartDecision plan with its reasons. The entry points are
 * SmartFillFormFields, SmartFillLoginFields, PlanSmartFill with ApplySmartPlan, the ProcessPage
 * dispatcher and SmartWouldDiffer. The cases cover word splitting, the labelling sources that
 * identify each feed value, telling feed, site and other address fields apart, category lists with
 * a new-category fallback, which boxes may be ticked, and leaving filled or non-editable fields
 * alone. Further cases compare the default keyword rules with the smart matcher and load rule
 * tables from JSON, including malformed ones.
 */
#include "submit/dispatcher.h"
#include "submit/formfiller.h"
#include "submit/smartmatcher.h"

#include "pagefixtures.h"
#include "smartfixtures.h"
#include "util/testmain.h"

using namespace smartfixtures;

namespace {

// The value each element ends with, "" for untouched text; "[x]" for a
// ticked box.
QStringList outcome(const MemoryDocument &doc)
{
    // Gives one entry per element in document order, so comparing against a QStringList checks
    // position as well as value.
    QStringList list;
    for (const ElementData &e : doc.data().elements)
        list.append(e.type == QLatin1String("checkbox") || e.type == QLatin1String("radio")
                        ? (e.checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"))
                        : e.value);
    return list;
}

// Looks a decision up by the element index it carries, not by its position in the plan. It returns
// nullptr when no decision names that element. The pointer refers into plan, so it is valid only
// while that list lives unchanged.
const SmartDecision *decisionAt(const QList<SmartDecision> &plan, int index)
{
    for (const SmartDecision &d : plan) {
        if (d.index == index)
            return &d;
    }
    return nullptr;
}

} // namespace

class TestSmartMatcher : public QObject
{
    Q_OBJECT
private slots:
    void splitsNamesIntoWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("camel") << "feedUrl" << QStringList{"feed", "url"};
        QTest::newRow("snake") << "feed_url" << QStringList{"feed", "url"};
        QTest::newRow("kebab and digit") << "feed-url1" << QStringList{"feed", "url", "1"};
        QTest::newRow("capital run") << "RSSFeedURL" << QStringList{"rss", "feed", "url"};
        QTest::newRow("label text") << "E-Mail address:" << QStringList{"e", "mail", "address"};
        QTest::newRow("apostrophe") << "Don't notify me" << QStringList{"don", "t", "notify", "me"};
        // Non-ASCII letters stay inside their word and are lowercased like ASCII ones.
        QTest::newRow("non-ASCII") << QString::fromUtf8("Adresse électronique") << QStringList{"adresse", QString::fromUtf8("électronique")};
    }
    void splitsNamesIntoWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        // The whole list is compared, so the order and number of words matter as well as their
        // text.
        QCOMPARE(smart::splitWords(text), words);
    }

    // One text field, labelled one way: what it gets.
    void fieldsLabelledEachWay_data()
    {
        // kind is the element type, name its name attribute, and spec the fixture's
        // semicolon-separated settings such as label=, aria=, ph=, near= and ac=.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("expected"); // a FeedInfo member's value, "" for untouched
        // A substring the single decision's reason must contain, so each row checks why the value
        // was chosen and not only which value was chosen.
        QTest::addColumn<QString>("reasonPart");

        // These rows use a neutral name such as "f1", so only the one labelling source under test
        // can lead to the match.
        QTest::newRow("label for") << "text" << "f1" << "label=RSS feed URL:" << "Url" << "label \"RSS feed URL:\"";
        QTest::newRow("aria-label") << "text" << "f1" << "aria=Feed address" << "Url" << "aria-label";
        QTest::newRow("placeholder") << "text" << "f1" << "ph=Your feed's address" << "Url" << "placeholder";
        QTest::newRow("title attribute") << "text" << "f1" << "title=Atom or RSS address" << "Url" << "title";
        QTest::newRow("near text") << "text" << "f1" << "near=XML link" << "Url" << "text before it";
        QTest::newRow("name camel") << "text" << "feedUrl" << "" << "Url" << "name \"feedUrl\"";
        QTest::newRow("name compound") << "text" << "rssurl" << "" << "Url" << "name";
        QTest::newRow("id kebab") << "text" << "" << "id=feed-url1" << "Url" << "id";
        QTest::newRow("type url feed") << "url" << "f" << "label=Feed" << "Url" << "feed";
        QTest::newRow("autocomplete email") << "text" << "x" << "ac=section-a email" << "EMail" << "autocomplete";
        QTest::newRow("type email") << "email" << "x" << "" << "EMail" << "type";
        QTest::newRow("confirm e-mail") << "text" << "x2" << "label=Confirm e-mail" << "EMail" << "e mail";
        QTest::newRow("feed title") << "text" << "rss_title" << "label=Feed title" << "Title" << "feed title";
        QTest::newRow("blog name") << "text" << "n" << "label=Name of your blog" << "Title" << "name+blog";
        // The word "title" alone is not enough. "Job title" and an organization-title autocomplete
        // must leave the field empty.
        QTest::newRow("job title is not") << "text" << "t" << "label=Job title" << "" << "";
        QTest::newRow("organization-title is not") << "text" << "t" << "label=Title;ac=organization-title" << "" << "";
        QTest::newRow("summary") << "text" << "s" << "label=Summary" << "Description" << "summary";
        QTest::newRow("keywords") << "text" << "kw" << "ph=Keywords, comma separated" << "Tags" << "keywords";
        QTest::newRow("your name") << "text" << "yn" << "label=Your name" << "Owner" << "your name";
        QTest::newRow("autocomplete name") << "text" << "n" << "ac=name" << "Owner" << "autocomplete";
        // A user name or nickname is not the owner's name, even when the field's name holds
        // "author" or "owner".
        QTest::newRow("user name is not owner") << "text" << "author" << "label=User name" << "" << "";
        QTest::newRow("nickname is not owner") << "text" << "owner_nick" << "label=Nickname" << "" << "";
        QTest::newRow("website") << "text" << "w" << "label=Website" << "SiteUrl" << "website";
        QTest::newRow("blog address") << "text" << "b" << "near=Blog address" << "SiteUrl" << "blog address";
        // A label with no known words leaves the field untouched.
        QTest::newRow("nothing said") << "text" << "q1" << "label=Favourite colour" << "" << "";
    }
    void fieldsLabelledEachWay()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, spec);
        QFETCH(QString, expected);
        QFETCH(QString, reasonPart);
        const FeedInfo feed = fullFeed();
        MemoryDocument doc(form({field(kind, name, spec)}));
        const QList<SmartDecision> plan = SmartFillFormFields(doc, feed);
        // Maps the expected column to feed values. values.value("") returns an empty QString, so
        // rows with "" expect the field to stay empty.
        const QHash<QString, QString> values = {
            {"Url", feed.Url}, {"EMail", feed.EMail}, {"Title", feed.Title}, {"Description", feed.Description},
            {"Tags", feed.Tags}, {"Owner", feed.Owner}, {"SiteUrl", feed.SiteUrl},
        };
        QCOMPARE(doc.data().elements[0].value, values.value(expected));
        // The plan is checked only when a value was expected. For the other rows only the
        // untouched value is asserted.
        if (!expected.isEmpty()) {
            QCOMPARE(plan.size(), 1);
            QCOMPARE(plan[0].action, SmartDecision::Action::Write);
            QVERIFY2(plan[0].reason.contains(reasonPart), qPrintable(plan[0].reason));
        }
    }

    // A link directory's form: the feed field gets the feed, none of the
    // other addresses do, whatever their names hold.
    void addressesThatAreSomethingElse()
    {
        const FeedInfo feed = fullFeed();
        MemoryDocument doc(form({
            field("text", "url", "label=Feed URL"),
            field("text", "recip_url", "label=Reciprocal link URL"),
            field("text", "deep_url1", "label=Deep link 1"),
            field("url", "icon_url", "label=Icon URL"),
            field("text", "feed_logo", "label=Feed logo"),
            field("text", "opml_url", "label=OPML address"),
            field("text", "curl_proxy", "label=Proxy for cURL requests"),
            field("text", "rss_ping", "label=Ping URL"),
            field("text", "back_url", "near=Link back to us from"),
            field("text", "callbackUrl", "ph=https://"),
        }));
        SmartFillFormFields(doc, feed);
        // Only the values written are checked here; the plan that SmartFillFormFields returns is
        // ignored.
        QCOMPARE(outcome(doc), (QStringList{feed.Url, "", "", "", "", "", "", "", "", ""}));
    }

    void feedUrlPlacement_data()
    {
        QTest::addColumn<QList<ElementData>>("fields");
        QTest::addColumn<QStringList>("expected"); // "feed", "site" or "" per field

        // With one generic address field beside a reciprocal one, the generic field is the only
        // candidate and takes the feed.
        QTest::newRow("single address field takes the feed")
            << QList<ElementData>{field("text", "u", "label=URL"), field("text", "recip", "label=Reciprocal URL")}
            << QStringList{"feed", ""};
        QTest::newRow("type url alone takes the feed")
            << QList<ElementData>{field("url", "x", "label=Where is it?")} << QStringList{"feed"};
        // Two generic address fields are ambiguous, so neither is written.
        QTest::newRow("two address fields: neither")
            << QList<ElementData>{field("text", "u", "label=URL"), field("text", "l", "label=Link")}
            << QStringList{"", ""};
        // When another field clearly asks for the feed, the generic address field beside it gets
        // the site address instead.
        QTest::newRow("address beside the feed field is the site")
            << QList<ElementData>{field("text", "u", "label=URL"), field("text", "r", "label=RSS")}
            << QStringList{"site", "feed"};
        // A second field asking again for the feed URL is treated as a confirmation and gets the
        // same value.
        QTest::newRow("feed and confirmation")
            << QList<ElementData>{field("text", "feed", "label=Feed URL"), field("text", "feed2", "label=Feed URL again")}
            << QStringList{"feed", "feed"};
        // A field that asks for the website gets the site address and is never used as a fallback
        // for the feed.
        QTest::newRow("site field is not a feed fallback")
            << QList<ElementData>{field("text", "site", "label=Your website")} << QStringList{"site"};
    }
    void feedUrlPlacement()
    {
        QFETCH(QList<ElementData>, fields);
        QFETCH(QStringList, expected);
        const FeedInfo feed = fullFeed();
        MemoryDocument doc(form(fields));
        SmartFillFormFields(doc, feed);
        QStringList got;
        for (const ElementData &e : doc.data().elements)
            got.append(e.value == feed.Url ? "feed" : e.value == feed.SiteUrl ? "site" : e.value);
        QCOMPARE(got, expected);
    }

    void categoryLists_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("selectSpec");
        QTest::addColumn<QString>("expectedSelect"); // the select's value afterwards
        QTest::addColumn<QString>("expectedNewCategory");

        // The first option is a placeholder with an empty value. "Computer Science" contains
        // "Science", so the rows show that an exact match beats a match that only contains the
        // word.
        const QString options = "label=Category;options=-- choose --|Computer Science|Science|Arts;values=|cs|sci|arts";
        QTest::newRow("equal beats contains") << "Science" << options << "sci" << "";
        QTest::newRow("equal ignores case") << "science" << options << "sci" << "";
        QTest::newRow("contains") << "Computer" << options << "cs" << "";
        // When no option matches, the select stays as it was and the text field for a new category
        // receives the category.
        QTest::newRow("none: the new-category field gets it") << "Sports" << options << "" << "Sports";
        // This category text means none was chosen, so neither the list nor the new-category field
        // is written.
        QTest::newRow("no category chosen") << "[No category selected]" << options << "" << "";
        // selected=3 pre-selects "Arts", a real choice, and the matcher keeps it instead of
        // switching to "Science".
        QTest::newRow("chosen option kept")
            << "Science" << options + ";selected=3" << "arts" << "";
        // Without a placeholder, a selected first option still counts as unchosen. With no values
        // given, the option text itself becomes the value.
        QTest::newRow("first option counts as empty")
            << "Science" << "label=Category;options=Arts|Science;selected=0" << "Science" << "";
        // A list labelled "Language" is not a category list, even though it is named cat_id and
        // holds a matching option, so the new-category field gets "Arts".
        QTest::newRow("a language list is no category list") << "Arts" << "label=Language;options=x|Arts;values=1|2" << "" << "Arts";
        // With no category label, the list is still found through its cat_id name.
        QTest::newRow("list by cat_id") << "Arts" << "near=Section;options=x|Arts;values=1|2" << "2" << "";
    }
    void categoryLists()
    {
        QFETCH(QString, category);
        QFETCH(QString, selectSpec);
        QFETCH(QString, expectedSelect);
        QFETCH(QString, expectedNewCategory);
        FeedInfo feed = fullFeed();
        feed.Category = category;
        ElementData list = field("select", "cat_id", selectSpec);
        // The value before filling is kept, because an untouched list must still hold its fixture
        // default.
        const QString before = list.value;
        MemoryDocument doc(form({list, field("text", "newcat", "label=Suggest a new category")}));
        const QList<SmartDecision> plan = SmartFillFormFields(doc, feed);
        // An untouched list keeps what it had.
        QCOMPARE(doc.data().elements[0].value, expectedSelect.isEmpty() ? before : expectedSelect);
        QCOMPARE(doc.data().elements[1].value, expectedNewCategory);
        // The reason is checked only when the select actually changed; it must name the chosen
        // option.
        if (!expectedSelect.isEmpty() && expectedSelect != before) {
            const SmartDecision *d = decisionAt(plan, 0);
            QVERIFY(d);
            QVERIFY2(d->reason.contains("option \""), qPrintable(d->reason));
        }
    }

    void descriptionTextArea()
    {
        const FeedInfo feed = fullFeed();
        // A description prompt and a textarea with no spec, named "about", both get the
        // description; a message to the editors does not.
        MemoryDocument doc(form({
            field("textarea", "body", "label=Describe your feed in a few words"),
            field("textarea", "note", "label=Message to the editors"),
            field("textarea", "about", ""),
        }));
        SmartFillFormFields(doc, feed);
        QCOMPARE(outcome(doc), (QStringList{feed.Description, "", feed.Description}));
    }

    void checkBoxesOnlyForAgreement_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("spec");
        QTest::addColumn<bool>("ticked");
        // Statements of agreement, acceptance of terms, requests to be notified and claims of
        // ownership are ticked; a radio button counts as well.
        QTest::newRow("I agree") << "checkbox" << "label=I agree to the rules" << true;
        QTest::newRow("terms") << "checkbox" << "near=Accept the terms of service" << true;
        QTest::newRow("notify me") << "checkbox" << "label=Notify me when it is listed" << true;
        QTest::newRow("I am the owner") << "checkbox" << "label=I am the owner of this feed" << true;
        QTest::newRow("radio yes notify") << "radio" << "label=Yes, notify me" << true;
        // Negations and unrelated options stay unticked. That includes invalid certificates, even
        // after "Accept", "Don't notify", remember me, a newsletter, a box with no label, a hidden
        // box and a plain setting.
        QTest::newRow("invalid certificates") << "checkbox" << "label=Allow invalid certificates" << false;
        QTest::newRow("accept invalid certificates") << "checkbox" << "label=Accept invalid certificates" << false;
        QTest::newRow("do not notify") << "checkbox" << "label=Don't notify me" << false;
        QTest::newRow("remember me") << "checkbox" << "label=Remember me" << false;
        QTest::newRow("newsletter") << "checkbox" << "label=Send me the newsletter" << false;
        QTest::newRow("no label") << "checkbox" << "" << false;
        QTest::newRow("hidden agreement") << "checkbox" << "label=I agree;hidden" << false;
        QTest::newRow("unticked stays") << "checkbox" << "label=Mark all feeds as read" << false;
    }
    void checkBoxesOnlyForAgreement()
    {
        QFETCH(QString, kind);
        QFETCH(QString, spec);
        QFETCH(bool, ticked);
        // The second box starts ticked, which shows that the matcher never unticks anything.
        MemoryDocument doc(form({field(kind, "c", spec), field("checkbox", "kept", "label=Open in new tab;checked")}));
        SmartFillFormFields(doc, fullFeed());
        QCOMPARE(doc.data().elements[0].checked, ticked);
        // Nothing is ever unticked.
        QVERIFY(doc.data().elements[1].checked);
        // Ticking must record exactly one operation and every other case none, so no other element
        // is touched.
        QCOMPARE(doc.operations().size(), ticked ? 1 : 0);
    }

    void fieldsWithContentLeftAlone_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<bool>("written");
        QTest::newRow("empty") << "label=Feed URL" << true;
        QTest::newRow("blanks") << "label=Feed URL;value=  " << true;
        QTest::newRow("http://") << "label=Feed URL;value=http://" << true;
        QTest::newRow("its placeholder") << "label=Feed URL;ph=Enter the feed;value=Enter the feed" << true;
        // A value the user typed is kept. Hidden, disabled and read-only fields are not written.
        QTest::newRow("typed value") << "label=Feed URL;value=http://mine.example/rss" << false;
        QTest::newRow("not visible") << "label=Feed URL;hidden" << false;
        QTest::newRow("disabled") << "label=Feed URL;disabled" << false;
        QTest::newRow("read-only") << "label=Feed URL;readonly" << false;
    }
    void fieldsWithContentLeftAlone()
    {
        QFETCH(QString, spec);
        QFETCH(bool, written);
        const FeedInfo feed = fullFeed();
        const ElementData f = field("text", "rss", spec);
        MemoryDocument doc(form({f}));
        const QList<SmartDecision> plan = SmartFillFormFields(doc, feed);
        QCOMPARE(doc.data().elements[0].value, written ? feed.Url : f.value);
        QCOMPARE(plan.size(), 1);
        // Written fields expect Write. A visible, editable field that keeps its own content
        // expects Keep, for example "typed value". A hidden, disabled or read-only field expects
        // Skip, for example "disabled".
        QCOMPARE(plan[0].action, written ? SmartDecision::Action::Write
                                         : (f.view.visible && !f.view.disabled && !f.view.readOnly
                                                ? SmartDecision::Action::Keep
                                                : SmartDecision::Action::Skip));
    }

    void emptyFeedValuesAreNotWritten()
    {
        FeedInfo feed = fullFeed();
        // With the owner cleared, the owner field is skipped with a reason, while the title is
        // still written; one empty feed value does not stop the others.
        feed.Owner.clear();
        MemoryDocument doc(form({field("text", "owner", "label=Owner"), field("text", "t", "label=Title")}));
        const QList<SmartDecision> plan = SmartFillFormFields(doc, feed);
        QCOMPARE(outcome(doc), (QStringList{"", feed.Title}));
        QCOMPARE(plan[0].action, SmartDecision::Action::Skip);
        QVERIFY2(plan[0].reason.contains("no owner name"), qPrintable(plan[0].reason));
    }

    void smartLogin_data()
    {
        QTest::addColumn<QList<ElementData>>("fields");
        QTest::addColumn<QStringList>("expected"); // "user", "pw", "click", "[x]", "[ ]" or ""

        // The search field is not the user field but "log" is. "Remember me" stays unticked, and
        // the "Log In" button is clicked.
        QTest::newRow("log and a button")
            << QList<ElementData>{field("text", "s", "ph=Search the blog"), field("text", "log", ""),
                                  field("password", "pwd", ""), field("checkbox", "rememberme", "label=Remember me"),
                                  field("button", "", "label=Log In")}
            << QStringList{"", "user", "pw", "[ ]", "click"};
        // The "Cancel" submit is passed over and "Sign in" is clicked.
        QTest::newRow("autocomplete username, cancel skipped")
            << QList<ElementData>{field("text", "a1", "ac=username"), field("password", "a2", ""),
                                  field("submit", "no", "value=Cancel"), field("submit", "go", "value=Sign in")}
            << QStringList{"user", "pw", "", "click"};
        // The login form's own submit is clicked. The nickname field and "Register" after it
        // belong to the next form and stay untouched.
        QTest::newRow("type email; the form's own button, not the next form's")
            << QList<ElementData>{field("email", "who", ""), field("password", "p", ""),
                                  field("submit", "login", "value=Enter"), field("text", "nick", "label=Nickname"),
                                  field("submit", "register", "value=Register")}
            << QStringList{"user", "pw", "click", "", ""};
        // A button labelled to show the password is not taken as the submit control.
        QTest::newRow("show-password toggle is not the submit control")
            << QList<ElementData>{field("text", "login", ""), field("password", "p", ""),
                                  field("button", "", "aria=Show password"), field("button", "go", "value=Sign in")}
            << QStringList{"user", "pw", "", "click"};
        // The hidden password field stays empty and an image input serves as the submit control.
        QTest::newRow("hidden password left")
            << QList<ElementData>{field("text", "account", ""), field("password", "p1", ""),
                                  field("password", "trap", "hidden"), field("image", "go", "")}
            << QStringList{"user", "pw", "", "click"};
        // Without a user or password field nothing is written and nothing is clicked, not even the
        // submit button.
        QTest::newRow("no fields: no click")
            << QList<ElementData>{field("text", "q", "label=Search"), field("submit", "s", "value=Go")}
            << QStringList{"", ""};
    }
    void smartLogin()
    {
        QFETCH(QList<ElementData>, fields);
        QFETCH(QStringList, expected);
        MemoryDocument doc(form(fields));
        SmartFillLoginFields(doc, "ada", "s3cret");
        QStringList got;
        for (const ElementData &e : doc.data().elements) {
            // Clickable controls report whether they were clicked, check boxes report their tick,
            // and text values are mapped back to "user" or "pw".
            if (e.tag == "button" || e.type == "submit" || e.type == "image")
                got.append(e.clicks ? "click" : "");
            else if (e.type == "checkbox")
                got.append(e.checked ? "[x]" : "[ ]");
            else
                got.append(e.value == "ada" ? "user" : e.value == "s3cret" ? "pw" : e.value);
        }
        QCOMPARE(got, expected);
        // The click comes last.
        if (!doc.operations().isEmpty() && expected.contains("click"))
            QCOMPARE(doc.operations().last().kind, DocumentOp::Kind::Click);
    }

    // With the default setting the dispatcher runs the name-keyword rules,
    // exactly as before; with the choice made it runs the smart matcher.
    void defaultSettingKeepsTheKeywordRules()
    {
        // The same field list builds every document, so the keyword and smart outcomes can be
        // compared field by field.
        const QList<ElementData> fields = {
            field("text", "rss_url", "label=Feed"),   field("text", "homepage", "label=Homepage"),
            field("text", "email", ""),               field("checkbox", "insecure", "label=Allow invalid certificates"),
            field("text", "curl_proxy", "label=Proxy"), field("select", "category", "options=a|Science"),
        };
        FeedInfo feed = fullFeed();
        // With SmartFill off, the dispatcher must record the same operations, in the same order,
        // as calling FillFormFields directly.
        feed.SmartFill = false;
        MemoryDocument viaDispatcher(form(fields));
        MemoryDocument direct(form(fields));
        ProcessContext context;
        context.feed = feed;
        const ProcessResult result = ProcessPage(&viaDispatcher, QString(), context);
        FillFormFields(direct, feed);
        QCOMPARE(fixtures::describe(viaDispatcher.operations()), fixtures::describe(direct.operations()));
        QVERIFY(!viaDispatcher.operations().isEmpty());
        // Every written field of the keyword path gives a reason that mentions a keyword.
        for (const WrittenField &written : result.fill.written)
            QVERIFY2(written.reason.contains("keyword"), qPrintable(written.reason));

        context.feed.SmartFill = true;
        MemoryDocument smartDoc(form(fields));
        const ProcessResult smartResult = ProcessPage(&smartDoc, QString(), context);
        // The smart path writes the feed, site and e-mail, leaves the certificate box and the
        // proxy field alone, and picks "Science" in the list.
        QCOMPARE(outcome(smartDoc), (QStringList{feed.Url, feed.SiteUrl, feed.EMail, "[ ]", "", "Science"}));
        // Four fields are written: feed URL, site, e-mail and category; the untouched box and
        // proxy field add nothing.
        QCOMPARE(smartResult.fill.written.size(), 4);
        // A reason reads as the value's name, a colon, then the source it was found in, such as
        // label "Feed".
        QVERIFY2(smartResult.fill.written.first().reason.startsWith("feed URL: label \"Feed\""),
                 qPrintable(smartResult.fill.written.first().reason));
    }

    void countsWhereTheRulesDiffer()
    {
        const FeedInfo feed = fullFeed();
        const QList<ElementData> fields = {
            field("text", "rss_url", "label=Feed"),             // both: the feed URL
            field("text", "homepage", "label=Homepage"),        // keywords: feed URL; smart: site
            field("text", "curl_proxy", "label=Proxy"),         // keywords: feed URL; smart: nothing
            field("checkbox", "insecure", "label=Allow invalid certificates"), // keywords tick
            field("checkbox", "agree", "label=I agree"),        // both tick
            field("text", "desc", "label=Description"),         // smart only
        };
        MemoryDocument doc(form(fields));
        // The two rule sets agree on rss_url and agree, and differ on homepage, curl_proxy,
        // insecure and desc, which gives 4.
        QCOMPARE(SmartWouldDiffer(doc, feed), 4);
        // Counting only plans and records no operation on the document.
        QVERIFY(doc.operations().isEmpty());
        MemoryDocument same(form({field("text", "rss_url", "label=Feed"), field("checkbox", "c", "label=I agree")}));
        QCOMPARE(SmartWouldDiffer(same, feed), 0);
    }

    void ruleAddedWithoutCode()
    {
        // The built-in rule table is read from the Qt resource file so it can be edited and parsed
        // again.
        QFile file(":/rules/smartrules.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray json = file.readAll();
        const FeedInfo feed = fullFeed();
        const QList<ElementData> fields = {field("text", "x", "label=Syndikation")};
        MemoryDocument before(form(fields));
        // Under the built-in rules "Syndikation" matches nothing, so the field stays empty.
        ApplySmartPlan(before, PlanSmartFill(before, feed, smart::RuleTable::builtIn()));
        QCOMPARE(before.data().elements[0].value, QString());

        // Adds "syndikation" in front of the positive word list that starts with "feed". If that
        // exact text is missing from the file, replace changes nothing and the final comparison
        // fails.
        json.replace("\"positive\": [\"feed\",", "\"positive\": [\"syndikation\", \"feed\",");
        QString error;
        const std::optional<smart::RuleTable> table = smart::RuleTable::fromJson(json, &error);
        QVERIFY2(table, qPrintable(error));
        MemoryDocument after(form(fields));
        ApplySmartPlan(after, PlanSmartFill(after, feed, *table));
        // The new word alone makes the field take the feed URL, with no change to the matcher's
        // code.
        QCOMPARE(after.data().elements[0].value, feed.Url);
    }

    void malformedRuleTables_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Truncated JSON, an empty values array, an unknown control kind and a pattern with no
        // letters or digits are each rejected.
        QTest::newRow("not JSON") << QByteArray("{\"values\": [");
        QTest::newRow("no values") << QByteArray("{\"values\": []}");
        QTest::newRow("unknown control") << QByteArray("{\"values\": [{\"value\": \"x\", \"controls\": [\"dial\"]}]}");
        QTest::newRow("empty pattern") << QByteArray("{\"values\": [{\"value\": \"x\", \"positive\": [\" - \"]}]}");
    }
    void malformedRuleTables()
    {
        QFETCH(QByteArray, json);
        QString error;
        // A rejected table gives no value and a non-empty error text.
        QVERIFY(!smart::RuleTable::fromJson(json, &error));
        QVERIFY(!error.isEmpty());
    }
};

VAREMBRA_TEST_MAIN(TestSmartMatcher)
#include "tst_smartmatcher.moc"
