/*
 * Tests the one-time setup of PlatformServices and how its clients check for it. init removes any
 * installed Analytics double and resets the configured flag, so each test starts unconfigured. The
 * tests cover four things: a client used too early only warns in a release build, configure can be
 * called twice without any warning, an installed Analytics double counts as configured, and the
 * store file is an absolute path ending in platform.ini.
 */
#include "platform/analytics.h"
#include "platform/platformservices.h"
#include "platform/pushmessaging.h"
#include "support/testprogram.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

class TestPlatformServices : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Both are reset, because an installed Analytics double alone makes isConfigured true.
        Analytics::setSharedForTesting(nullptr);
        PlatformServices::resetForTesting();
    }

    // In a debug build these uses stop the process; a release build warns and goes on.
    void useBeforeConfigureWarns_data()
    {
        QTest::addColumn<QString>("client");
        QTest::newRow("analytics") << "Analytics";
        QTest::newRow("push messaging") << "PushMessaging";
    }
    void useBeforeConfigureWarns()
    {
#ifndef QT_NO_DEBUG
        QSKIP("a debug build stops at a client used before configuration");
#else
        QFETCH(QString, client);
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("^" + client + " was used before PlatformServices::configure\\(\\)"));
        if (client == "Analytics") {
            Analytics::shared().logEvent("too_early");
        } else {
            DesktopPushMessaging messaging;
            messaging.setDeviceToken("token");
        }
        // An early use only warns; it does not configure anything as a side effect.
        QVERIFY(!PlatformServices::isConfigured());
#endif
    }

    void configureRunsOnceAndUnlocksClients()
    {
        QVERIFY(!PlatformServices::isConfigured());
        // From here on any warning fails the test, so neither configure call nor the later client
        // use may warn.
        QTest::failOnWarning(QRegularExpression(".*"));
        PlatformServices::configure();
        // The second call must be a silent no-op.
        PlatformServices::configure();
        QVERIFY(PlatformServices::isConfigured());
        QVERIFY(PlatformServices::requireConfigured("Analytics"));
        Analytics::shared().logEvent("after_configure");
    }

    void installedDoubleCountsAsConfigured()
    {
        struct Silent final : Analytics {
            void logEvent(const QString&, const Parameters&) override {}
        };
        Analytics::setSharedForTesting(std::make_shared<Silent>());
        QVERIFY(PlatformServices::isConfigured());
    }

    void storeIsApartFromUserDefaults()
    {
        const QString path = PlatformServices::storeFilePath();
        QVERIFY(path.endsWith("/platform.ini"));
        QVERIFY(QDir::isAbsolutePath(path));
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestPlatformServices)
#include "tst_platformservices.moc"
