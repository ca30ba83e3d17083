#include "submit/loginfiller.h"

#include "pagefixtures.h"
#include "util/testmain.h"

using namespace fixtures;

namespace {
const QString kUser = QStringLiteral("feedowner");
const QString kPassword = QStringLiteral("s3cret pass");
} // namespace

class TestLoginFiller : public QObject
{
    Q_OBJECT
private slots:
    void userFields_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("filled");

        QTest::newRow("username") << "text" << "username" << true;
        QTest::newRow("UserID") << "text" << "UserID" << true;
        QTest::newRow("nickname (name)") << "text" << "nickname" << true;
        QTest::newRow("loginid") << "text" << "loginid" << true;
        QTest::newRow("account (acc)") << "text" << "account" << true;
        QTest::newRow("email (mail)") << "text" << "email" << true;
        QTest::newRow("site_admin") << "text" << "site_admin" << true;
        QTest::newRow("OWNER") << "text" << "OWNER" << true;
        QTest::newRow("uid") << "text" << "uid" << true;
        QTest::newRow("dotless i in ma\u0131l") << "text" << QString::fromUtf8("ma\u0131l") << true;
        // A field without a type attribute is reported as text.
        QTest::newRow("type Text") << "Text" << "user" << true;
        QTest::newRow("pass") << "text" << "pass" << false;
        QTest::newRow("q") << "text" << "q" << false;
        QTest::newRow("text named password") << "text" << "password" << false;
        QTest::newRow("no name") << "text" << "" << false;
        QTest::newRow("hidden username") << "hidden" << "username" << false;
        QTest::newRow("email-typed email") << "email" << "email" << false;
        QTest::newRow("radio login") << "radio" << "login" << false;
    }
    void userFields()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(bool, filled);

        MemoryDocument doc(page({input(type, name, "before")}));
        FillLoginFields(doc, kUser, kPassword);

        QCOMPARE(doc.data().elements[0].value, filled ? kUser : QStringLiteral("before"));
        QCOMPARE(describe(doc.operations()),
                 filled ? QStringList{"value 0 " + kUser} : QStringList());
    }

    // Case is ignored under every locale, Turkish rules for i included.
    void turkishLocale_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("filled");
        QTest::newRow("LOGIN") << "LOGIN" << true;
        QTest::newRow("login") << "login" << true;
        QTest::newRow("UID") << "UID" << true;
        QTest::newRow("Admin") << "Admin" << true;
        QTest::newRow("EMAIL") << "EMAIL" << true;
        QTest::newRow("PASS") << "PASS" << false;
    }
    void turkishLocale()
    {
        QFETCH(QString, name);
        QFETCH(bool, filled);

        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        MemoryDocument doc(page({input("text", name)}));
        FillLoginFields(doc, kUser, kPassword);
        QLocale::setDefault(previous);

        QCOMPARE(doc.data().elements[0].value, filled ? kUser : QString());
    }

    void everyPasswordFieldAndCheckBox()
    {
        MemoryDocument doc(page({
            input("text", "user"),
            input("password", "password"),
            input("PASSWORD", "password_confirm"),
            input("password", ""),
            input("checkbox", "newsletter"),
            input("checkbox", "terms"),
            input("radio", "plan"),
        }));
        FillLoginFields(doc, kUser, kPassword);

        const auto &e = doc.data().elements;
        QCOMPARE(e[1].value, kPassword);
        QCOMPARE(e[2].value, kPassword);
        QCOMPARE(e[3].value, kPassword);
        QVERIFY(e[4].checked);
        QVERIFY(e[5].checked);
        QVERIFY(!e[6].checked);
        QCOMPARE(describe(doc.operations()), (QStringList{
                                                 "value 0 " + kUser,
                                                 "value 1 " + kPassword,
                                                 "value 2 " + kPassword,
                                                 "value 3 " + kPassword,
                                                 "check 4",
                                                 "check 5",
                                             }));
    }

    // The button clicked after the pass; -1: nothing clicked.
    void button_data()
    {
        QTest::addColumn<QList<ElementData>>("buttons");
        QTest::addColumn<int>("clicked");

        // "Cancel" is looked for in the alt text only, so the later one wins.
        QTest::newRow("Login then Cancel") << QList<ElementData>{
            input("submit", "", "Login"), input("submit", "", "Cancel")} << 1;
        QTest::newRow("Login then alt Cancel") << QList<ElementData>{
            input("submit", "", "Login"), input("submit", "", "Cancel", "Cancel")} << 0;
        QTest::newRow("image button") << QList<ElementData>{
            input("image", "", "", "Sign in")} << 0;
        QTest::newRow("BUTTON element only") << QList<ElementData>{
            other("button", "", "Login")} << -1;
        QTest::newRow("input type button only") << QList<ElementData>{
            input("button", "", "Login")} << -1;
        QTest::newRow("no buttons") << QList<ElementData>{} << -1;
    }
    void button()
    {
        QFETCH(QList<ElementData>, buttons);
        QFETCH(int, clicked);

        QList<ElementData> elements{input("text", "login"), input("password", "pw")};
        elements += buttons;
        MemoryDocument doc(page(elements));
        FillLoginFields(doc, kUser, kPassword);

        QStringList expected{"value 0 " + kUser, "value 1 " + kPassword};
        if (clicked >= 0)
            expected.append(QStringLiteral("click %1").arg(clicked + 2));
        QCOMPARE(describe(doc.operations()), expected);
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(doc.data().elements[i + 2].clicks, i == clicked ? 1 : 0);
    }

    // Fields after the button are filled before the click, so the submitted
    // form carries them.
    void clickComesLast()
    {
        MemoryDocument doc(page({
            input("submit", "", "Sign in"),
            input("text", "username"),
            input("checkbox", "remember"),
            input("password", "pwd"),
        }));
        FillLoginFields(doc, kUser, kPassword);
        QCOMPARE(describe(doc.operations()), (QStringList{
                                                 "value 1 " + kUser,
                                                 "check 2",
                                                 "value 3 " + kPassword,
                                                 "click 0",
                                             }));
    }

    void emptyUserAndPasswordClearFields()
    {
        MemoryDocument doc(page({input("text", "username", "old"), input("password", "pwd", "old")}));
        FillLoginFields(doc, QString(), QString());
        QCOMPARE(doc.data().elements[0].value, QString());
        QCOMPARE(doc.data().elements[1].value, QString());
        QCOMPARE(describe(doc.operations()), (QStringList{"value 0", "value 1"}));
    }

    void pageWithoutInputs()
    {
        MemoryDocument doc(page({other("textarea", "username"), other("a", "login")}));
        FillLoginFields(doc, kUser, kPassword);
        QCOMPARE(describe(doc.operations()), QStringList());
    }

    // A refused call ends the pass: earlier values stay, nothing is clicked.
    void failure_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("write refused") << "writes";
        QTest::newRow("read refused") << "reads";
        QTest::newRow("click refused") << "click";
    }
    void failure()
    {
        QFETCH(QString, failure);
        MemoryDocument doc(page({
            input("submit", "", "Login"),
            input("text", "username"),
            input("password", "pwd"),
            input("checkbox", "remember"),
        }));
        auto &failing = doc.data().elements[failure == "click" ? 0 : 2];
        if (failure == "writes")
            failing.failWrites = true;
        else if (failure == "reads")
            failing.failReads = true;
        else
            failing.failClick = true;

        QVERIFY_THROWS_EXCEPTION(PageError, FillLoginFields(doc, kUser, kPassword));

        QCOMPARE(doc.data().elements[0].clicks, 0);
        QCOMPARE(doc.data().elements[1].value, kUser);
        if (failure == "click") {
            QCOMPARE(describe(doc.operations()),
                     (QStringList{"value 1 " + kUser, "value 2 " + kPassword, "check 3"}));
        } else {
            QCOMPARE(describe(doc.operations()), QStringList{"value 1 " + kUser});
            QVERIFY(!doc.data().elements[3].checked);
        }
    }
};

VAREMBRA_TEST_MAIN(TestLoginFiller)
#include "tst_loginfiller.moc"
