#include "core/inifile.h"
#include "submit/setupunit.h"

#include "util/recordingmessages.h"
#include "util/testmain.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

class TestSetupForm : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        QTemporaryDir dir;
        QString ini = dir.filePath("rssetup.ini");
        FeedInfo published;
        int publishCount = 0;
        std::unique_ptr<TSetupForm> form;

        void create()
        {
            form = std::make_unique<TSetupForm>(ini, [this](const FeedInfo &f) {
                published = f;
                ++publishCount;
            });
        }
        QComboBox *category() { return form->findChild<QComboBox *>("ComboBox1"); }
        QLineEdit *url() { return form->findChild<QLineEdit *>("Edit1"); }
        QLineEdit *email() { return form->findChild<QLineEdit *>("Edit2"); }
        QPushButton *ok() { return form->findChild<QPushButton *>("BitBtn1"); }
        QPushButton *cancel() { return form->findChild<QPushButton *>("BitBtn2"); }
    };

private slots:
    void defaultsWithoutFile()
    {
        Fixture f;
        f.create();
        QCOMPARE(f.publishCount, 1);
        QCOMPARE(f.published.Category, QString("[No category selected]"));
        QCOMPARE(f.published.Url, QString("http://"));
        QCOMPARE(f.published.EMail, QString());
        QCOMPARE(f.form->windowTitle(), QString("RSS Feed Setup"));
        QCOMPARE(f.category()->count(), 13);
        QCOMPARE(f.category()->itemText(0), QString("[No category selected]"));
        QCOMPARE(f.category()->itemText(12), QString("Others"));
        QVERIFY(f.ok()->isDefault());
    }

    void loadsStoredValues()
    {
        Fixture f;
        IniFile(f.ini).writeString("RSS", "Category", "News");
        IniFile(f.ini).writeString("RSS", "URL", "http://example.org/rss");
        f.create();
        QCOMPARE(f.published.Category, QString("News"));
        QCOMPARE(f.published.Url, QString("http://example.org/rss"));
        QCOMPARE(f.url()->text(), QString("http://example.org/rss"));
    }

    void blankUrlRejected_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "";
        QTest::newRow("http://") << "http://";
    }
    void blankUrlRejected()
    {
        QFETCH(QString, url);
        RecordingMessages messages;
        Fixture f;
        f.create();
        f.form->show();
        f.url()->setText(url);
        QTest::mouseClick(f.ok(), Qt::LeftButton);
        QCOMPARE(messages.informed, QStringList{"Feed URL can't be blank!"});
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.url()->text(), url);
        QVERIFY(!QFile::exists(f.ini));
        QCOMPARE(f.publishCount, 1);
    }

    void acceptedUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("capitals") << "HTTP://";
        QTest::newRow("trailing blank") << "http:// ";
        QTest::newRow("real") << "http://example.org/feed.xml";
    }
    void acceptedUrls()
    {
        QFETCH(QString, url);
        RecordingMessages messages;
        Fixture f;
        f.create();
        f.form->show();
        f.url()->setText(url);
        f.email()->setText("me@example.org");
        QTest::mouseClick(f.ok(), Qt::LeftButton);
        QVERIFY(messages.all.isEmpty());
        QVERIFY(!f.form->isVisible());
        QCOMPARE(f.published.Url, url);
        QFile file(f.ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 "[RSS]\r\nCategory=[No category selected]\r\nURL=" + url.toUtf8() + "\r\nEMail=me@example.org\r\n");
    }

    void newCategoryTextSavedAndPublished()
    {
        RecordingMessages messages;
        Fixture f;
        f.create();
        f.form->show();
        f.category()->setEditText("Podcasts about birds");
        f.url()->setText("http://birds.example/rss");
        QTest::mouseClick(f.ok(), Qt::LeftButton);
        QCOMPARE(f.published.Category, QString("Podcasts about birds"));
        QCOMPARE(IniFile(f.ini).readString("RSS", "Category"), QString("Podcasts about birds"));
    }

    void cancelDiscards()
    {
        RecordingMessages messages;
        Fixture f;
        IniFile(f.ini).writeString("RSS", "URL", "http://stored.example/");
        const QByteArray before = [&] { QFile x(f.ini); x.open(QIODevice::ReadOnly); return x.readAll(); }();
        f.create();
        f.form->show();
        f.url()->setText("http://changed.example/");
        QTest::mouseClick(f.cancel(), Qt::LeftButton);
        QVERIFY(!f.form->isVisible());
        QCOMPARE(f.published.Url, QString("http://stored.example/"));
        f.form->show();
        QCOMPARE(f.url()->text(), QString("http://stored.example/"));
        QFile after(f.ini);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    void escapeDoesNotClose()
    {
        Fixture f;
        f.create();
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        QTest::keyClick(f.url(), Qt::Key_Escape);
        QVERIFY(f.form->isVisible());
    }

    void writeFailureKeepsDialogAndFeedInfo()
    {
        RecordingMessages messages;
        Fixture f;
        const QString badIni = f.dir.filePath("no/such/dir/rssetup.ini");
        FeedInfo published;
        TSetupForm form(badIni, [&](const FeedInfo &i) { published = i; });
        form.show();
        form.findChild<QLineEdit *>("Edit1")->setText("http://new.example/");
        QTest::mouseClick(form.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
        QCOMPARE(messages.errors, QStringList{QString("Unable to write to %1").arg(badIni)});
        QVERIFY(form.isVisible());
        QCOMPARE(published.Url, QString("http://"));
        QCOMPARE(form.findChild<QLineEdit *>("Edit1")->text(), QString("http://new.example/"));
    }
};

VAREMBRA_TEST_MAIN(TestSetupForm)
#include "tst_setupform.moc"
