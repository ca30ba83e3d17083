/*
 * Drives the RSS feed setup dialog over an ini file in a temporary directory, checking what it
 * loads, what OK writes and publishes, and what Cancel and a failed write leave untouched. Fixture
 * holds the directory, the ini path, the last FeedInfo passed to the publish callback and a count
 * of calls. create() must run before any widget lookup, since the lookups find controls of the
 * form by object name. Building the form already publishes once, so tests expect a count of 1
 * before OK. RecordingMessages collects the dialog's messages and supplies queued answers.
 */
#include "core/inifile.h"
#include "submit/setupunit.h"

#include "util/recordingmessages.h"
#include "util/testmain.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

class TestSetupForm : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        QTemporaryDir dir;
        // Declared after dir so dir exists when filePath is called; a test may overwrite ini
        // before create() to share another fixture's file.
        QString ini = dir.filePath("rssetup.ini");
        // Receives a copy of every published FeedInfo, the one from construction included;
        // publishCount says how many there were.
        FeedInfo published;
        int publishCount = 0;
        std::unique_ptr<TSetupForm> form;

        // Kept apart from construction so a test can prepare or redirect the ini before the form
        // reads it.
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
        QLineEdit *edit(const char *name) { return form->findChild<QLineEdit *>(name); }
        QRadioButton *smart() { return form->findChild<QRadioButton *>("RadioSmart"); }
        QRadioButton *keywords() { return form->findChild<QRadioButton *>("RadioKeywords"); }
        QByteArray file() const
        {
            QFile f(ini);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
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

    // Values written before create() appear both in the first publish and in the address edit.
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
    // Either blank value gets one information message, keeps the dialog and the typed text,
    // creates no file and adds no publish beyond the one from construction.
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
        // OK writes exactly three keys in this order with CRLF line ends, and the address is
        // stored verbatim, trailing blank included.
        QCOMPARE(file.readAll(),
                 "[RSS]\r\nCategory=[No category selected]\r\nURL=" + url.toUtf8() + "\r\nEMail=me@example.org\r\n");
    }

    void newCategoryTextSavedAndPublished()
    {
        RecordingMessages messages;
        Fixture f;
        f.create();
        f.form->show();
        // Text typed into the editable combo that isn't one of its items is saved and published as
        // it stands.
        f.category()->setEditText("Podcasts about birds");
        f.url()->setText("http://birds.example/rss");
        QTest::mouseClick(f.ok(), Qt::LeftButton);
        QCOMPARE(f.published.Category, QString("Podcasts about birds"));
        QCOMPARE(IniFile(f.ini).readString("RSS", "Category"), QString("Podcasts about birds"));
    }

    void newerFieldsSavedLoadedAndPublished()
    {
        RecordingMessages messages;
        Fixture f;
        f.create();
        // Before any file exists, keyword mode is selected and SmartFill is false.
        QVERIFY(f.keywords()->isChecked());
        QVERIFY(!f.published.SmartFill);
        f.form->show();
        f.url()->setText("http://birds.example/rss");
        // A title holding "=", ";" and quotes must survive the ini round trip unchanged.
        f.edit("EditTitle")->setText("Birds = daily; \"quoted\"");
        f.edit("EditSiteUrl")->setText("http://birds.example/");
        f.edit("EditDescription")->setText("Notes on birds, written each morning.");
        f.edit("EditTags")->setText("birds, nature");
        f.edit("EditOwner")->setText("Ada Wren");
        f.smart()->setChecked(true);
        QTest::mouseClick(f.ok(), Qt::LeftButton);
        QVERIFY(messages.all.isEmpty());
        QCOMPARE(f.published.Title, QString("Birds = daily; \"quoted\""));
        QCOMPARE(f.published.SiteUrl, QString("http://birds.example/"));
        QCOMPARE(f.published.Description, QString("Notes on birds, written each morning."));
        QCOMPARE(f.published.Tags, QString("birds, nature"));
        QCOMPARE(f.published.Owner, QString("Ada Wren"));
        QVERIFY(f.published.SmartFill);

        const FeedInfo read = readFeedInfo(f.ini);
        QCOMPARE(read.Title, f.published.Title);
        QCOMPARE(read.SiteUrl, f.published.SiteUrl);
        QCOMPARE(read.Description, f.published.Description);
        QCOMPARE(read.Tags, f.published.Tags);
        QCOMPARE(read.Owner, f.published.Owner);
        QVERIFY(read.SmartFill);
        // The old keys come first, as before.
        QVERIFY(f.file().startsWith("[RSS]\r\nCategory=[No category selected]\r\nURL=http://birds.example/rss\r\nEMail=\r\n"));

        // A new dialog on the same file shows them all again.
        Fixture g;
        // The second fixture reuses the first one's ini before create(); its own temporary
        // directory stays unused.
        g.ini = f.ini;
        g.create();
        QCOMPARE(g.edit("EditOwner")->text(), QString("Ada Wren"));
        QVERIFY(g.smart()->isChecked());
        QVERIFY(g.published.SmartFill);
    }

    // A file with only the older keys reads with empty newer fields and keyword mode, and OK
    // without edits writes back the identical bytes, adding no keys.
    void olderFileReadsAndKeepsItsShape()
    {
        RecordingMessages messages;
        Fixture f;
        {
            QFile file(f.ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[RSS]\r\nCategory=News\r\nURL=http://old.example/rss\r\nEMail=old@example.org\r\n");
        }
        f.create();
        QCOMPARE(f.published.Url, QString("http://old.example/rss"));
        QCOMPARE(f.published.Title, QString());
        QCOMPARE(f.published.Owner, QString());
        QVERIFY(!f.published.SmartFill);
        QVERIFY(f.keywords()->isChecked());
        f.form->show();
        QTest::mouseClick(f.ok(), Qt::LeftButton);
        QCOMPARE(f.file(), QByteArray("[RSS]\r\nCategory=News\r\nURL=http://old.example/rss\r\nEMail=old@example.org\r\n"));
    }

    // A cleared title is written back as an empty Title key rather than removed, switching to
    // keywords stores SmartFill false, and Tags, which wasn't touched, keeps its stored value.
    void clearedFieldsAndRulesAreWrittenBack()
    {
        RecordingMessages messages;
        Fixture f;
        FeedInfo stored;
        stored.Category = "News";
        stored.Url = "http://x.example/rss";
        stored.Title = "X";
        stored.Tags = "a, b";
        stored.SmartFill = true;
        writeFeedInfo(f.ini, stored);
        f.create();
        QCOMPARE(f.published.Title, QString("X"));
        QVERIFY(f.published.SmartFill);
        f.form->show();
        f.edit("EditTitle")->clear();
        f.keywords()->setChecked(true);
        QTest::mouseClick(f.ok(), Qt::LeftButton);
        const FeedInfo read = readFeedInfo(f.ini);
        QCOMPARE(read.Title, QString());
        QCOMPARE(read.Tags, QString("a, b"));
        QVERIFY(!read.SmartFill);
        QVERIFY(IniFile(f.ini).valueExists("RSS", "Title"));
    }

    // Cancel publishes nothing new, and showing the dialog again restores the stored, here empty,
    // owner and keyword mode.
    void cancelDiscardsNewerFields()
    {
        RecordingMessages messages;
        Fixture f;
        f.create();
        f.form->show();
        f.edit("EditOwner")->setText("Someone");
        f.smart()->setChecked(true);
        QTest::mouseClick(f.cancel(), Qt::LeftButton);
        QCOMPARE(f.published.Owner, QString());
        QVERIFY(!f.published.SmartFill);
        f.form->show();
        QCOMPARE(f.edit("EditOwner")->text(), QString());
        QVERIFY(f.keywords()->isChecked());
    }

    void cancelDiscards()
    {
        RecordingMessages messages;
        Fixture f;
        IniFile(f.ini).writeString("RSS", "URL", "http://stored.example/");
        // The file's bytes are taken before the form exists, so the comparison below also catches
        // a write made at construction.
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
        // Waiting for the window to be exposed lets the key event reach a shown dialog; Escape
        // must not close it.
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        QTest::keyClick(f.url(), Qt::Key_Escape);
        QVERIFY(f.form->isVisible());
    }

    // The ini path lies in a directory that doesn't exist, so the write fails; the fixture is used
    // only for its temporary directory.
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
