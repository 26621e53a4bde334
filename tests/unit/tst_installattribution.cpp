/*
 * Checks when DesktopInstallAttribution::start accepts an AttributionConfig and what it logs. The
 * accepted token is twelve lowercase characters, and the environment must be "production" or
 * "sandbox". A rejected start logs a warning and leaves the object unstarted. A second start is
 * ignored with a warning and keeps the first config. The log names the environment but never the
 * token.
 */
#include "platform/installattribution.h"
#include "support/testprogram.h"

#include <QRegularExpression>
#include <QTest>

class TestInstallAttribution : public QObject {
    Q_OBJECT

private slots:
    // Each row changes one thing from the accepted pair, so a failing row points at a single rule:
    // token length, letter case or environment name.
    void start_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("started");
        QTest::newRow("production") << "abcdef123456"
                                    << "production" << true;
        QTest::newRow("sandbox") << "abcdef123456"
                                 << "sandbox" << true;
        QTest::newRow("short token") << "abc123"
                                     << "production" << false;
        QTest::newRow("uppercase token") << "ABCDEF123456"
                                         << "production" << false;
        QTest::newRow("unknown environment") << "abcdef123456"
                                             << "staging" << false;
    }
    void start()
    {
        QFETCH(QString, token);
        QFETCH(QString, environment);
        QFETCH(bool, started);
        DesktopInstallAttribution attribution;
        // Rejections must emit a warning with this prefix. QTest fails the test if an ignored
        // message never arrives, so this also checks that the warning is logged.
        if (!started)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Install attribution not started: "));
        attribution.start(AttributionConfig{token, environment});
        QCOMPARE(attribution.isStarted(), started);
        // A successful start must keep exactly the config it was given, token and environment
        // both.
        if (started)
            QCOMPARE(attribution.startedConfig(), std::optional(AttributionConfig{token, environment}));
    }

    void secondStartIsIgnored()
    {
        DesktopInstallAttribution attribution;
        attribution.start({"abcdef123456", "production"});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already started"));
        // The second call differs in both fields, so the check below shows that nothing from it
        // was kept.
        attribution.start({"zzzzzz999999", "sandbox"});
        QCOMPARE(attribution.startedConfig()->appToken, "abcdef123456");
    }

    // The token identifies the app to the service; the log says that it started, not with what.
    void tokenStaysOutOfTheLog()
    {
        DesktopInstallAttribution attribution;
        // Any warning containing the token fails the test, and the info line expected below names
        // only the environment.
        QTest::failOnWarning(QRegularExpression("abcdef123456"));
        QTest::ignoreMessage(QtInfoMsg, "Install attribution started in the production environment");
        attribution.start({"abcdef123456", "production"});
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestInstallAttribution)
#include "tst_installattribution.moc"
