// What the page snapshot reads of each form element beyond its name and type
// (ElementView: labels, visibility, state, options) and of the page (the
// captcha facts), on real pages served on 127.0.0.1 and laid out in a view of
// an ordinary window's size, as in a tab.

#include "submit/webpagedocument.h"
#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>
#include <optional>

namespace {

QByteArray page(const QByteArray &body, const QByteArray &head = {})
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>View</title>" + head + "</head><body>" + body
        + "</body></html>";
}

// The element named `name` (the first), or nullptr.
const ElementData *named(const DocumentData &data, const QString &name)
{
    for (const ElementData &element : data.elements) {
        if (!element.tag.isEmpty() && element.name == name)
            return &element;
    }
    return nullptr;
}

int indexOf(const DocumentData &data, const QString &name)
{
    for (int i = 0; i < data.elements.size(); ++i) {
        if (!data.elements[i].tag.isEmpty() && data.elements[i].name == name)
            return i;
    }
    return -1;
}

} // namespace

class TestPageView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void visibility_data();
    void visibility();
    void visibilityWithoutAuthorStyles_data();
    void visibilityWithoutAuthorStyles();
    void labels_data();
    void labels();
    void textsOnlyWhenAsked();
    void stateAndOptions();
    void hostileTextsAreCapped();
    void viewsInFrames();
    void captcha_data();
    void captcha();

private:
    // The snapshot of `html` (served at /), with or without the texts.
    std::shared_ptr<DocumentData> snapshot(const QByteArray &html,
                                           PageAutomation::Texts texts = PageAutomation::Texts::Read);

    HttpServer m_server;
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
    QWebEnginePage *m_page = nullptr;
};

void TestPageView::initTestCase()
{
    QVERIFY(m_server.start());
    m_profile = new QWebEngineProfile(this); // off the record
    m_page = new QWebEnginePage(m_profile, this);
    m_view = new QWebEngineView;
    m_view->setPage(m_page);
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->resize(1280, 900);
    m_view->show();
}

void TestPageView::cleanupTestCase()
{
    delete m_view;
    m_view = nullptr;
    delete m_page;
    m_page = nullptr;
}

std::shared_ptr<DocumentData> TestPageView::snapshot(const QByteArray &html, PageAutomation::Texts texts)
{
    static int serial = 0;
    const QByteArray path = "/page" + QByteArray::number(++serial);
    m_server.setPage(path, html);
    if (!webutil::loadSync(*m_page, m_server.url(QString::fromLatin1(path))))
        return nullptr;
    std::shared_ptr<DocumentData> seen;
    bool done = false;
    PageAutomation::run(
        m_page,
        [&seen](MemoryDocument &document) { seen = std::make_shared<DocumentData>(document.data()); },
        [&done](const PageAutomation::Outcome &) { done = true; }, PageAutomation::After::Skip, texts);
    QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(done, 30000);
    return seen;
}

void TestPageView::visibility_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("visible");

    const QByteArray style = "<style>.gone{display:none} .trap{position:absolute;left:-9999px}"
                             ".sr-only{position:absolute;width:1px;height:1px;padding:0;margin:-1px;overflow:hidden;"
                             "clip:rect(0,0,0,0);border:0}</style>";
    QTest::newRow("plain field") << style + "<input name=\"f\">" << true;
    QTest::newRow("display none on the field") << style + "<input name=\"f\" style=\"display:none\">" << false;
    QTest::newRow("display none by class") << style + "<input name=\"f\" class=\"gone\">" << false;
    QTest::newRow("display none on an ancestor")
        << style + "<div class=\"gone\"><p><label>Website <input name=\"f\"></label></p></div>" << false;
    QTest::newRow("hidden attribute") << style + "<input name=\"f\" hidden>" << false;
    QTest::newRow("hidden attribute on an ancestor") << style + "<div hidden><input name=\"f\"></div>" << false;
    QTest::newRow("closed details") << style + "<details><summary>Advanced</summary><input name=\"f\"></details>"
                                    << false;
    QTest::newRow("open details") << style + "<details open><summary>Advanced</summary><input name=\"f\"></details>"
                                  << true;
    QTest::newRow("summary of closed details")
        << style + "<details><summary>Search <input name=\"f\"></summary><p>More</p></details>" << true;
    QTest::newRow("off the page, left") << style + "<input name=\"f\" class=\"trap\">" << false;
    QTest::newRow("off the page, above")
        << style + "<input name=\"f\" style=\"position:absolute;top:-500px\">" << false;
    QTest::newRow("off the page by an ancestor")
        << style + "<div style=\"position:absolute;left:-5000px;top:0\"><input name=\"f\"></div>" << false;
    QTest::newRow("zero size")
        << style + "<input name=\"f\" style=\"width:0;height:0;padding:0;border:0\">" << false;
    QTest::newRow("zero height") << style + "<input name=\"f\" style=\"height:0;padding:0;border:0\">" << false;
    QTest::newRow("transparent") << style + "<input name=\"f\" style=\"opacity:0\">" << false;
    QTest::newRow("transparent ancestor") << style + "<div style=\"opacity:0\"><input name=\"f\"></div>" << false;
    QTest::newRow("half transparent") << style + "<input name=\"f\" style=\"opacity:0.5\">" << true;
    QTest::newRow("visibility hidden") << style + "<input name=\"f\" style=\"visibility:hidden\">" << false;
    QTest::newRow("visibility hidden on an ancestor")
        << style + "<div style=\"visibility:hidden\"><input name=\"f\"></div>" << false;
    QTest::newRow("visibility collapse") << style + "<input name=\"f\" style=\"visibility:collapse\">" << false;
    QTest::newRow("visually hidden box") << style + "<span class=\"sr-only\"><input name=\"f\"></span>" << false;
    QTest::newRow("clipped field")
        << style + "<input name=\"f\" style=\"position:absolute;clip:rect(0 0 0 0)\">" << false;
    QTest::newRow("clip-path inset") << style + "<input name=\"f\" style=\"clip-path:inset(50%)\">" << false;
    QTest::newRow("box of zero height, overflow hidden")
        << style + "<div style=\"height:0;overflow:hidden\"><input name=\"f\"></div>" << false;
    QTest::newRow("box of zero height, overflow shown")
        << style + "<div style=\"height:0\"><input name=\"f\"></div>" << true;
    QTest::newRow("far down a long page")
        << style + "<div style=\"height:6000px\">Long text</div><input name=\"f\">" << true;
    QTest::newRow("right of the window")
        << style + "<input name=\"f\" style=\"position:absolute;left:1500px;top:10px\">" << true;
    QTest::newRow("percent width") << style + "<div><input name=\"f\" style=\"width:100%\"></div>" << true;
    QTest::newRow("hidden input") << style + "<input type=\"hidden\" name=\"f\" value=\"1\">" << false;
    QTest::newRow("check box") << style + "<input type=\"checkbox\" name=\"f\">" << true;
    QTest::newRow("hidden check box") << style + "<input type=\"checkbox\" name=\"f\" class=\"gone\">" << false;
    QTest::newRow("select") << style + "<select name=\"f\"><option>a</option></select>" << true;
    QTest::newRow("textarea in a hidden box")
        << style + "<div style=\"display:none\"><textarea name=\"f\"></textarea></div>" << false;
}

void TestPageView::visibility()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, visible);
    const auto data = snapshot(page("<form><p>Add your feed</p>" + body + "</form>"));
    QVERIFY(data);
    const ElementData *field = named(*data, QStringLiteral("f"));
    QVERIFY(field);
    QCOMPARE(field->view.visible, visible);
}

void TestPageView::visibilityWithoutAuthorStyles_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("visible");
    QTest::newRow("plain field") << QByteArray("<input name=\"f\">") << true;
    QTest::newRow("hidden attribute") << QByteArray("<input name=\"f\" hidden>") << false;
    QTest::newRow("hidden ancestor") << QByteArray("<p hidden><input name=\"f\"></p>") << false;
    QTest::newRow("closed details") << QByteArray("<details><summary>More</summary><input name=\"f\"></details>")
                                    << false;
    QTest::newRow("hidden input") << QByteArray("<input type=\"hidden\" name=\"f\">") << false;
    QTest::newRow("hidden input beside a hidden box")
        << QByteArray("<p hidden>x</p><input type=\"hidden\" name=\"f\">") << false;
    QTest::newRow("visible beside a hidden box") << QByteArray("<p hidden>x</p><input name=\"f\">") << true;
}

void TestPageView::visibilityWithoutAuthorStyles()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, visible);
    const auto data = snapshot(page("<form><p>Add your feed</p>" + body + "</form>"));
    QVERIFY(data);
    const ElementData *field = named(*data, QStringLiteral("f"));
    QVERIFY(field);
    QCOMPARE(field->view.visible, visible);
}

void TestPageView::labels_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("ariaLabel");
    QTest::addColumn<QString>("nearText");

    QTest::newRow("label for") << QByteArray("<label for=\"x\">Feed URL</label><p>other</p><input id=\"x\" name=\"f\">")
                               << "Feed URL" << "" << "other";
    QTest::newRow("wrapping label") << QByteArray("<label>  Your\n  e-mail: <input name=\"f\"></label>")
                                    << "Your e-mail:" << "" << "Your e-mail:";
    QTest::newRow("wrapping label of a select, without its options")
        << QByteArray("<label>Category <select name=\"f\"><option>Arts</option><option>News</option></select>"
                      " (pick one)</label>")
        << "Category (pick one)" << "" << "Category";
    QTest::newRow("two labels") << QByteArray("<label for=\"x\">Feed</label><label for=\"x\">URL</label>"
                                              "<input id=\"x\" name=\"f\">")
                                << "Feed URL" << "" << "Feed URL";
    QTest::newRow("label for another field")
        << QByteArray("<label for=\"y\">Title</label><input id=\"x\" name=\"f\"><input id=\"y\" name=\"g\">")
        << "" << "" << "Title";
    QTest::newRow("aria-label") << QByteArray("<input name=\"f\" aria-label=\" Feed   address \">") << ""
                                << "Feed address" << "";
    QTest::newRow("aria-labelledby")
        << QByteArray("<span id=\"a\">RSS</span> <span id=\"b\">feed</span><div><input name=\"f\" "
                      "aria-labelledby=\"a b\"></div>")
        << "" << "RSS feed" << "RSS feed";
    QTest::newRow("same table cell") << QByteArray("<table><tr><td>Feed URL: <input name=\"f\"></td></tr></table>")
                                     << "" << "" << "Feed URL:";
    QTest::newRow("same table row")
        << QByteArray("<table><tr><td><b>Feed</b> URL</td><td><input name=\"f\"></td></tr></table>") << "" << ""
        << "Feed URL";
    QTest::newRow("not the row above")
        << QByteArray("<table><tr><td>Feed URL</td></tr><tr><td><input name=\"f\"></td></tr></table>") << "" << ""
        << "";
    QTest::newRow("line break between") << QByteArray("<p>Name: <input name=\"n\"><br>Feed URL:<br><input name=\"f\"></p>")
                                        << "" << "" << "Feed URL:";
    QTest::newRow("never beyond the previous field")
        << QByteArray("<p>Name: <input name=\"n\"><br><input name=\"f\"></p>") << "" << "" << "";
    QTest::newRow("block before the field's box")
        << QByteArray("<div class=\"row\"><div class=\"label\">Site title</div><div class=\"col\"><input name=\"f\">"
                      "</div></div>")
        << "" << "" << "Site title";
    QTest::newRow("definition list")
        << QByteArray("<dl><dt>Blog address</dt><dd><input name=\"f\"></dd></dl>") << "" << "" << "Blog address";
    QTest::newRow("scripts and styles are no text")
        << QByteArray("<p>Tags<script>var x = 1;</script><style>p{}</style> <input name=\"f\"></p>") << "" << ""
        << "Tags";
    QTest::newRow("hidden input between") << QByteArray("<p>E-mail <input type=\"hidden\" name=\"t\"><input name=\"f\"></p>")
                                          << "" << "" << "E-mail";
}

void TestPageView::labels()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, label);
    QFETCH(QString, ariaLabel);
    QFETCH(QString, nearText);
    const auto data = snapshot(page("<form>" + body + "</form>"));
    QVERIFY(data);
    const ElementData *field = named(*data, QStringLiteral("f"));
    QVERIFY(field);
    QCOMPARE(field->view.label, label);
    QCOMPARE(field->view.ariaLabel, ariaLabel);
    QCOMPARE(field->view.nearText, nearText);
}

void TestPageView::textsOnlyWhenAsked()
{
    const QByteArray html = page("<form><label for=\"x\">Feed URL</label> <input id=\"x\" name=\"f\" "
                                 "placeholder=\"http://\" title=\"Your feed\" autocomplete=\"URL\" aria-label=\"Feed\" "
                                 "required></form>");
    const auto full = snapshot(html);
    QVERIFY(full);
    const ElementData *field = named(*full, QStringLiteral("f"));
    QVERIFY(field);
    QCOMPARE(field->view.tag, QStringLiteral("input"));
    QCOMPARE(field->view.id, QStringLiteral("x"));
    QCOMPARE(field->view.placeholder, QStringLiteral("http://"));
    QCOMPARE(field->view.title, QStringLiteral("Your feed"));
    QCOMPARE(field->view.autocomplete, QStringLiteral("URL"));
    QCOMPARE(field->view.ariaLabel, QStringLiteral("Feed"));
    QCOMPARE(field->view.label, QStringLiteral("Feed URL"));
    QCOMPARE(field->view.nearText, QStringLiteral("Feed URL"));
    QVERIFY(field->view.required);

    const auto lean = snapshot(html, PageAutomation::Texts::Skip);
    QVERIFY(lean);
    field = named(*lean, QStringLiteral("f"));
    QVERIFY(field);
    QVERIFY(field->view.label.isEmpty());
    QVERIFY(field->view.nearText.isEmpty());
    QVERIFY(field->view.placeholder.isEmpty());
    QVERIFY(field->view.id.isEmpty());
    // The state is always read.
    QVERIFY(field->view.required);
    QVERIFY(field->view.visible);
}

void TestPageView::stateAndOptions()
{
    const auto data = snapshot(page(
        "<form><input name=\"d\" disabled><input name=\"r\" readonly><textarea name=\"t\" required></textarea>"
        "<fieldset disabled><input name=\"fd\"></fieldset>"
        "<select name=\"s\" required><option value=\"\">Choose</option><option value=\"1\">  Arts &amp;\n"
        " Crafts </option><option value=\"2\" selected>News</option></select>"
        "<select name=\"e\"></select><input name=\"plain\"><button name=\"b\" disabled>Go</button></form>"));
    QVERIFY(data);
    QVERIFY(named(*data, "d")->view.disabled);
    QVERIFY(!named(*data, "d")->view.readOnly);
    QVERIFY(named(*data, "r")->view.readOnly);
    QVERIFY(!named(*data, "r")->view.disabled);
    QVERIFY(named(*data, "t")->view.required);
    QVERIFY(named(*data, "fd")->view.disabled);
    QVERIFY(named(*data, "b")->view.disabled);
    const ElementView &plain = named(*data, "plain")->view;
    QVERIFY(!plain.disabled && !plain.readOnly && !plain.required && plain.visible);
    QCOMPARE(plain.selectedIndex, -1);
    const ElementView &select = named(*data, "s")->view;
    QVERIFY(select.required);
    QCOMPARE(select.optionTexts, QStringList({"Choose", "Arts & Crafts", "News"}));
    QCOMPARE(select.optionValues, QStringList({"", "1", "2"}));
    QCOMPARE(select.selectedIndex, 2);
    const ElementView &empty = named(*data, "e")->view;
    QVERIFY(empty.optionTexts.isEmpty());
    QCOMPARE(empty.selectedIndex, -1);
}

void TestPageView::hostileTextsAreCapped()
{
    const QByteArray longText(100000, 'x');
    QByteArray options;
    for (int i = 0; i < 1000; ++i)
        options += "<option value=\"" + QByteArray::number(i) + longText.left(500) + "\">" + longText.left(1000)
            + "</option>";
    const auto data = snapshot(page("<form><label for=\"x\">" + longText + "</label><p>" + longText
                                    + "<input id=\"x\" name=\"f\" placeholder=\"" + longText + "\" aria-label=\""
                                    + longText + "\"></p><select name=\"s\">" + options + "</select></form>"));
    QVERIFY(data);
    const ElementView &field = named(*data, "f")->view;
    QVERIFY(!field.label.isEmpty() && field.label.size() <= 300);
    QVERIFY(!field.nearText.isEmpty() && field.nearText.size() <= 300);
    QVERIFY(!field.placeholder.isEmpty() && field.placeholder.size() <= 300);
    QVERIFY(!field.ariaLabel.isEmpty() && field.ariaLabel.size() <= 300);
    const ElementView &select = named(*data, "s")->view;
    QCOMPARE(select.optionTexts.size(), 200);
    QCOMPARE(select.optionValues.size(), 200);
    for (const QString &text : select.optionTexts + select.optionValues)
        QVERIFY(text.size() <= 200);
}

void TestPageView::viewsInFrames()
{
    m_server.setPage("/frame-form", page("<form>Feed URL <input name=\"f\"><input name=\"g\" style=\"display:none\">"
                                         "<img src=\"/captcha.png\"><input name=\"captcha_code\"></form>"));
    const auto data = snapshot("<!DOCTYPE html><html><head><title>Frames</title></head>"
                               "<frameset cols=\"30%,70%\"><frame src=\"about:blank\"><frame src=\"/frame-form\">"
                               "</frameset></html>");
    QVERIFY(data);
    QCOMPARE(data->frames.size(), 2);
    QVERIFY(data->frames[1].document);
    const DocumentData &frame = *data->frames[1].document;
    QVERIFY(named(frame, "f")->view.visible);
    QCOMPARE(named(frame, "f")->view.nearText, QStringLiteral("Feed URL"));
    QVERIFY(!named(frame, "g")->view.visible);
    QVERIFY(frame.captcha);
    QCOMPARE(frame.captchaField, indexOf(frame, "captcha_code"));
    QVERIFY(!data->captcha);
}

void TestPageView::captcha_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("captcha");
    QTest::addColumn<QString>("field"); // the name of the captcha's text field, "" for none

    QTest::newRow("none") << QByteArray("<input name=\"url\"><script src=\"/app.js\"></script>") << false << "";
    QTest::newRow("image and named field")
        << QByteArray("<input name=\"url\"><img src=\"/captcha.php?id=3\"><input name=\"Captcha_Code\">") << true
        << "Captcha_Code";
    QTest::newRow("field by id") << QByteArray("<input name=\"code\" id=\"secCaptcha\">") << true << "code";
    QTest::newRow("field by label")
        << QByteArray("<img alt=\"CAPTCHA image\" src=\"/i.png\"><label>Type the captcha: <input name=\"answer\">"
                      "</label>")
        << true << "answer";
    QTest::newRow("recaptcha frame, no text field")
        << QByteArray("<input name=\"url\"><div class=\"g-recaptcha\" data-sitekey=\"k\"></div>") << true << "";
    QTest::newRow("turnstile box") << QByteArray("<div class=\"cf-turnstile\"></div><input name=\"url\">") << true
                                   << "";
    QTest::newRow("hidden captcha field is not the one")
        << QByteArray("<input name=\"captcha\" type=\"hidden\" value=\"x\">") << true << "";
}

void TestPageView::captcha()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, captcha);
    QFETCH(QString, field);
    const auto data = snapshot(page("<form>" + body + "</form>"));
    QVERIFY(data);
    QCOMPARE(data->captcha, captcha);
    QCOMPARE(data->captchaField, field.isEmpty() ? -1 : indexOf(*data, field));
}

VAREMBRA_TEST_MAIN(TestPageView)
#include "tst_pageview.moc"
