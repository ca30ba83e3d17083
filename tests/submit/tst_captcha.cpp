/*
 * Table-driven test of isCaptchaElement. Each row puts one text into one attribute of a
 * CaptchaFacts for a given tag and states whether that element counts as a captcha. The rows pin
 * the matches: the word in a name, id, class, image source or alt, and known challenge hosts in
 * script or frame sources. They also pin the near misses that must not match.
 */
#include "submit/captcha.h"

#include <QtTest>

class TestCaptcha : public QObject
{
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
};

void TestCaptcha::rule_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("captcha");

    QTest::newRow("name") << "input" << "name" << "Captcha_Code" << true;
    QTest::newRow("id") << "input" << "id" << "secCAPTCHA" << true;
    QTest::newRow("class") << "div" << "class" << "g-recaptcha" << true;
    QTest::newRow("img src") << "img" << "src" << "/cgi/captcha.php?x=1" << true;
    QTest::newRow("img alt") << "img" << "alt" << "Type the CAPTCHA" << true;
    QTest::newRow("recaptcha script") << "script" << "src" << "https://www.google.com/recaptcha/api.js" << true;
    QTest::newRow("recaptcha.net frame") << "iframe" << "src" << "https://www.recaptcha.net/anchor?k=1" << true;
    QTest::newRow("hcaptcha frame") << "iframe" << "src" << "https://newassets.hcaptcha.com/x" << true;
    QTest::newRow("turnstile script") << "script" << "src" << "https://challenges.cloudflare.com/turnstile/v0/api.js" << true;
    QTest::newRow("turnstile box") << "div" << "class" << "form-row cf-turnstile" << true;
    QTest::newRow("google, not recaptcha") << "script" << "src" << "https://www.google.com/jsapi" << false;
    QTest::newRow("look-alike host") << "script" << "src" << "https://hcaptcha.com.evil.example/x.js" << true; // "captcha" in the text
    // A host that only begins with the challenge host's name does not match. The earlier
    // look-alike row still matches, through the word "captcha" in its text.
    QTest::newRow("look-alike turnstile host") << "iframe" << "src" << "https://challenges.cloudflare.com.example/x" << false;
    // The right host on an image is not enough: the tag decides too.
    QTest::newRow("turnstile host on an image") << "img" << "src" << "https://challenges.cloudflare.com/x.png" << false;
    QTest::newRow("ordinary field") << "input" << "name" << "rss_url" << false;
    // Read together with the "turnstile box" row, this shows the class is matched as a whole
    // token, not as part of a longer one.
    QTest::newRow("word inside a class") << "div" << "class" << "no-turnstile-here" << false;
}

void TestCaptcha::rule()
{
    QFETCH(QString, tag);
    QFETCH(QString, attribute);
    QFETCH(QString, text);
    QFETCH(bool, captcha);
    CaptchaFacts facts;
    facts.tag = tag;
    // Only the named attribute is set. Any other attribute text, here "alt", goes to alt, and all
    // other facts keep their defaults.
    if (attribute == QLatin1String("name"))
        facts.name = text;
    else if (attribute == QLatin1String("id"))
        facts.id = text;
    else if (attribute == QLatin1String("class"))
        facts.className = text;
    else if (attribute == QLatin1String("src"))
        facts.src = text;
    else
        facts.alt = text;
    QCOMPARE(isCaptchaElement(facts), captcha);
}

QTEST_GUILESS_MAIN(TestCaptcha)
#include "tst_captcha.moc"
