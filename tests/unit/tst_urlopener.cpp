// The desktop's link opener: a link that nothing opens ends in its address shown with a
// copy button, never in nothing visible; xdg-open's answer decides, else Qt's own.

#include "platform/linksheet.h"
#include "platform/urlopener.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A launcher that answers `opened`, at once or from the event loop.
DesktopUrlOpener::Launcher answering(bool opened, bool later, QList<QUrl>* asked)
{
    return [=](const QUrl& url, std::function<void(bool)> done) {
        asked->append(url);
        if (later)
            QTimer::singleShot(0, [done, opened] { done(opened); });
        else
            done(opened);
    };
}

} // namespace

Q_DECLARE_METATYPE(LinkSheet::Mail)

class TestUrlOpener : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_bin;
    QByteArray m_path;

    // An xdg-open on the PATH that writes the link it was given to `received` and then
    // runs `body`.
    void installXdgOpen(const QByteArray& body)
    {
        QFile script(m_bin.filePath("xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(m_bin.filePath("received")) +
                     "'\n" + body + "\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

private slots:
    void initTestCase()
    {
        TestConfig::install();
        QVERIFY(m_bin.isValid());
        m_path = qgetenv("PATH");
        // Qt's own search would also try these.
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }

    void init()
    {
        LinkSheet::shared().dismiss();
        QFile::remove(m_bin.filePath("xdg-open"));
        QFile::remove(m_bin.filePath("received"));
        // Nothing but what a test puts there: no xdg-open of the machine's.
        qputenv("PATH", QFile::encodeName(m_bin.path()));
    }

    void cleanupTestCase() { qputenv("PATH", m_path); }

    void addressIsShownOnlyWhenNothingOpensTheLink_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("later");
        QTest::newRow("opened") << true << false;
        QTest::newRow("opened, answered later") << true << true;
        QTest::newRow("nothing opened it") << false << false;
        QTest::newRow("nothing opened it, answered later") << false << true;
    }
    void addressIsShownOnlyWhenNothingOpensTheLink()
    {
        QFETCH(bool, opened);
        QFETCH(bool, later);
        QStringList shown;
        const QMetaObject::Connection watch =
            connect(&LinkSheet::shared(), &LinkSheet::presentationChanged, this, [&shown] {
                if (LinkSheet::shared().isPresented())
                    shown.append(LinkSheet::shared().address());
            });
        QList<QUrl> asked;
        DesktopUrlOpener opener(answering(opened, later, &asked));
        const QUrl url(QStringLiteral("https://docs.example.com/docs/lumivex/terms_of_use"));
        opener.open(url);
        QCOMPARE(asked, QList<QUrl>{url});
        // An answer from the event loop has arrived by then.
        QTest::qWait(20);
        disconnect(watch);
        QCOMPARE(shown, opened ? QStringList() : QStringList{url.toString()});
        QCOMPARE(LinkSheet::shared().isPresented(), !opened);
    }

    // The copy is the link itself, encoded as it was handed over, so it opens the same
    // page elsewhere.
    void copyPutsTheAddressOnTheClipboard()
    {
        QList<QUrl> asked;
        DesktopUrlOpener opener(answering(false, false, &asked));
        const QUrl url(
            QStringLiteral("mailto:support@example.com?subject=AI%20Lumivex%20-%20Support%20Request"));
        opener.open(url);
        QVERIFY(LinkSheet::shared().isPresented());
        LinkSheet::shared().copyAddress();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("mailto:support@example.com?subject=AI%20Lumivex%20-%20Support%20Request"));
        LinkSheet::shared().dismiss();
        QVERIFY(!LinkSheet::shared().isPresented());
    }

    // A desktop has no store app: a link into it opens the store's web page for the same
    // listing, and that page's address is the one shown when nothing opens it either.
    // Every other link is handed over as it is.
    void storeAppLinksOpenTheStoresWebPage_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("the settings' write-review link")
            << "itms-apps://itunes.example.com/app/id1000000001?mt=8&action=write-review"
            << "https://apps.example.com/us/app/id1000000001?mt=8&action=write-review";
        QTest::newRow("the rating card's write-review link")
            << "itms-apps://itunes.example.com/app/id1000000002?mt=8&action=write-review"
            << "https://apps.example.com/us/app/id1000000002?mt=8&action=write-review";
        QTest::newRow("scheme in capitals, no query") << "ITMS-APPS://itunes.example.com/app/id7"
                                                      << "https://apps.example.com/us/app/id7";
        QTest::newRow("the secure scheme, another store host")
            << "itms-appss://store.example.net/app/id7?action=write-review"
            << "https://apps.example.com/us/app/id7?action=write-review";
        QTest::newRow("a store web page stays") << "https://apps.example.com/us/app/id1000000001"
                                                << "https://apps.example.com/us/app/id1000000001";
        QTest::newRow("a mail link stays") << "mailto:support@example.com?subject=A%20B"
                                           << "mailto:support@example.com?subject=A%20B";
    }
    void storeAppLinksOpenTheStoresWebPage()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        QList<QUrl> asked;
        DesktopUrlOpener opener(answering(false, false, &asked));
        opener.open(QUrl(link, QUrl::StrictMode));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().toString(QUrl::FullyEncoded), opened);
        QVERIFY(LinkSheet::shared().isPresented());
        QCOMPARE(LinkSheet::shared().address(), opened);
    }

    // A mail link nothing opens is shown as a person reads it: every part percent-decoded
    // as UTF-8, header names in any case, a "%26" inside a part kept in it.
    void mailLinksAreReadAsAPersonReadsThem_data()
    {
        using Mail = LinkSheet::Mail;
        QTest::addColumn<QString>("link");
        QTest::addColumn<Mail>("mail");
        QTest::newRow("the support mail")
            << "mailto:support@example.com?subject=AI%20Lumivex%20-%20Support%20Request"
               "&body=%0A%0A%0ADevice%20Id:%20ABC%0AApp%20Token:%20%0ARegion:%20Unknown%20Region"
            << Mail{"support@example.com",
                    {},
                    {},
                    "AI Lumivex - Support Request",
                    "\n\n\nDevice Id: ABC\nApp Token: \nRegion: Unknown Region"};
        QTest::newRow("a plus stays a plus, an encoded ampersand stays in its part")
            << "mailto:a+b@example.com?subject=1+1%20%26%202%3D3&body=x%2By"
            << Mail{"a+b@example.com", {}, {}, "1+1 & 2=3", "x+y"};
        QTest::newRow("more recipients, header names in any case")
            << "mailto:a@example.com,b@example.com?To=c@example.com&CC=d@example.com&bcc=e@example.com"
               "&SUBJECT=Hi"
            << Mail{"a@example.com,b@example.com, c@example.com", "d@example.com", "e@example.com", "Hi", {}};
        QTest::newRow("line breaks as a mail writes them, other languages")
            << "mailto:x@example.com?body=caf%C3%A9%0D%0Azw%C3%B6lf"
            << Mail{"x@example.com", {}, {}, {}, "café\nzwölf"};
        QTest::newRow("recipients only") << "mailto:x@example.com" << Mail{"x@example.com", {}, {}, {}, {}};
    }
    void mailLinksAreReadAsAPersonReadsThem()
    {
        QFETCH(QString, link);
        QFETCH(LinkSheet::Mail, mail);
        const std::optional<LinkSheet::Mail> read = LinkSheet::readMail(QUrl(link, QUrl::StrictMode));
        QVERIFY(read);
        QCOMPARE(read->to, mail.to);
        QCOMPARE(read->cc, mail.cc);
        QCOMPARE(read->bcc, mail.bcc);
        QCOMPARE(read->subject, mail.subject);
        QCOMPARE(read->body, mail.body);

        // Shown so, each part copied as read; the address itself stays as it was made.
        QList<QUrl> asked;
        DesktopUrlOpener opener(answering(false, false, &asked));
        opener.open(QUrl(link, QUrl::StrictMode));
        QCOMPARE(asked.first().toString(QUrl::FullyEncoded), link);
        LinkSheet& sheet = LinkSheet::shared();
        QVERIFY(sheet.isMail());
        QCOMPARE(sheet.address(), link);
        QCOMPARE(sheet.mailTo(), mail.to);
        QCOMPARE(sheet.mailSubject(), mail.subject);
        QCOMPARE(sheet.mailBody(), mail.body);
        sheet.copyText(sheet.mailBody());
        QCOMPARE(QGuiApplication::clipboard()->text(), mail.body);
    }

    void otherLinksAreNoMail()
    {
        QVERIFY(!LinkSheet::readMail(QUrl("https://docs.example.com/docs/lumivex/privacy_policy")));
        QList<QUrl> asked;
        DesktopUrlOpener opener(answering(false, false, &asked));
        opener.open(QUrl(QStringLiteral("mailto:x@example.com")));
        QVERIFY(LinkSheet::shared().isMail());
        opener.open(QUrl(QStringLiteral("https://docs.example.com/docs/lumivex/terms_and_conditions")));
        QVERIFY(!LinkSheet::shared().isMail());
        QCOMPARE(LinkSheet::shared().mailTo(), QString());
    }

    // xdg-open says by its exit status whether it found a program for the link; one that
    // is still busy after the wait is taken to have opened it.
    void xdgOpenDecides_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("shown");
        QTest::newRow("opened") << QByteArray("exit 0") << false;
        QTest::newRow("no program for the link") << QByteArray("exit 3") << true;
        QTest::newRow("the program failed") << QByteArray("exit 4") << true;
        QTest::newRow("still running, a browser in front")
            << QByteArray("exec sleep 3 >/dev/null 2>&1") << false;
    }
    void xdgOpenDecides()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, shown);
        installXdgOpen(body);
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ":/usr/bin:/bin");
        bool answered = false;
        bool opened = false;
        const auto launch = DesktopUrlOpener::systemLauncher(std::chrono::milliseconds(300));
        const QUrl url(QStringLiteral("https://apps.example.com/app/id1000000001"));
        launch(url, [&](bool result) {
            answered = true;
            opened = result;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 4000);
        QCOMPARE(opened, !shown);
        QCOMPARE(QFile(m_bin.filePath("received")).exists(), true);
    }

    // The link is handed over as one argument: characters a shell would act on arrive as
    // they are and run nothing.
    void theLinkReachesXdgOpenIntact()
    {
        installXdgOpen("exit 0");
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ":/usr/bin:/bin");
        const QUrl url(QStringLiteral("https://example.com/a;b?c=$(touch$IFS'ran')&d=`touch$IFS'ran'`"));
        bool answered = false;
        DesktopUrlOpener::systemLauncher()(url, [&](bool) { answered = true; });
        QTRY_VERIFY(answered);
        QFile received(m_bin.filePath("received"));
        QVERIFY(received.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(received.readAll()), url.toString(QUrl::FullyEncoded));
        QVERIFY(!QFile::exists(m_bin.filePath("ran")));
        QVERIFY(!QFile::exists(QStringLiteral("ran")));
    }

    // Without xdg-open, Qt's own search for a browser decides; here it finds none.
    void withoutXdgOpenQtDecides()
    {
        DesktopUrlOpener opener;
        opener.open(QUrl(QStringLiteral("https://docs.example.com/docs/lumivex/privacy_policy")));
        QTRY_VERIFY(LinkSheet::shared().isPresented());
        QCOMPARE(LinkSheet::shared().address(),
                 QStringLiteral("https://docs.example.com/docs/lumivex/privacy_policy"));
    }
};

LUMIVEX_TEST_MAIN(TestUrlOpener)
#include "tst_urlopener.moc"
