// The app's command line: --help and --version answer anywhere (no display needed, Qt's
// own options around them), the app's own options pass, and a mistake is named.

#include "app/startup.h"
#include "platform/bundleinfo.h"
#include "support/testprogram.h"

#include <QProcess>
#include <QTest>

using Outcome = Startup::CommandLine::Outcome;

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("onlyInformation");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("says");
        // Each row gives the arguments after the program path, whether the information-only pass
        // is used, the expected outcome and text the answer must contain. An empty text matches
        // any answer.
        QTest::newRow("nothing") << QStringList{} << false << Outcome::Run << "";
        QTest::newRow("the app's options")
            << QStringList{"--config", "/tmp/a b.conf", "--idiom", "pad"} << false << Outcome::Run << "";
        QTest::newRow("options with =")
            << QStringList{"--config=/tmp/x.conf", "--idiom=phone"} << false << Outcome::Run << "";
        // Answered means the command line produced its own answer, so the app is not meant to
        // start.
        QTest::newRow("help") << QStringList{"--help"} << false << Outcome::Answered
                              << "Usage: lumivex [options]";
        QTest::newRow("short help") << QStringList{"-h"} << false << Outcome::Answered
                                    << "--idiom <pad|phone>";
        // With onlyInformation set, -platform offscreen is passed over instead of refused, so
        // --help is still found after it.
        QTest::newRow("help among Qt's options, before Qt has taken them")
            << QStringList{"-platform", "offscreen", "--help"} << true << Outcome::Answered
            << "LUMIVEX_CONFIG";
        QTest::newRow("version") << QStringList{"--version"} << false << Outcome::Answered
                                 << QStringLiteral("lumivex %1 (build %2)\n")
                                        .arg(BundleInfo::shortVersion(), BundleInfo::buildNumber());
        QTest::newRow("Qt's options are left for later")
            << QStringList{"-platform", "offscreen"} << true << Outcome::Run << "";
        // The message names the option without its leading dashes.
        QTest::newRow("a mistyped option")
            << QStringList{"--idoim", "pad"} << false << Outcome::Refused << "Unknown option 'idoim'.";
        QTest::newRow("an option without its value")
            << QStringList{"--config"} << false << Outcome::Refused << "Missing value after '--config'.";
        QTest::newRow("a stray argument")
            << QStringList{"photo.jpg"} << false << Outcome::Refused << "Unexpected argument 'photo.jpg'.";
    }
    void read()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, onlyInformation);
        QFETCH(Outcome, outcome);
        QFETCH(QString, says);
        // The program path goes first, as in argv, and must not be taken for a stray argument.
        const auto commandLine =
            Startup::CommandLine::read(QStringList{"/usr/bin/lumivex"} + arguments, onlyInformation);
        QCOMPARE(commandLine.outcome, outcome);
        QVERIFY2(commandLine.text.contains(says), qPrintable(commandLine.text));
        // An answer or a refusal always carries text, and a run carries none.
        QCOMPARE(commandLine.text.isEmpty(), outcome == Outcome::Run);
    }

    // Everything --help promises is there: every option and the environment the app reads.
    void helpListsOptionsAndEnvironment()
    {
        // This call uses the default for the second parameter.
        const QString help = Startup::CommandLine::read({"lumivex", "--help"}).text;
        for (const char* part : {"--config <path>", "--idiom <pad|phone>", "--version", "LUMIVEX_CONFIG",
                                 "LUMIVEX_EXTRA_CA_FILE", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "LANG",
                                 "DISPLAY", "QT_QPA_PLATFORM", "-platform"})
            QVERIFY2(help.contains(QLatin1String(part)), part);
    }

    // The program itself, on a machine without any display.
    void theProgramAnswers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withDisplay");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // The expected status is 0 for an answer and 2 for a refusal or a missing display.
        // Standard output must start with out, and standard error must contain err.
        QTest::newRow("help") << QStringList{"--help"} << false << 0 << "Usage: lumivex [options]"
                              << "";
        QTest::newRow("version") << QStringList{"--version"} << false << 0 << "lumivex "
                                 << "";
        QTest::newRow("no display") << QStringList{} << false << 2 << ""
                                    << "no display found";
        QTest::newRow("a mistyped option") << QStringList{"--bogus"} << true << 2 << ""
                                           << "Unknown option 'bogus'.";
    }
    void theProgramAnswers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withDisplay);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Each variable a platform could use to find a display is removed, so the child starts
        // with none.
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(variable));
        // Only the row that needs a usable platform gets offscreen, while the others run with no
        // display at all.
        if (withDisplay)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No configuration: nothing may get as far as reading one.
        environment.insert(QStringLiteral("LUMIVEX_CONFIG"), QStringLiteral("/nonexistent/lumivex.conf"));
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(LUMIVEX_APP_PATH), arguments);
        // The child gets 30 s to finish before the test fails.
        QVERIFY(app.waitForFinished(30'000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), status);
        const QString printed = QString::fromLocal8Bit(app.readAllStandardOutput());
        const QString complained = QString::fromLocal8Bit(app.readAllStandardError());
        // Standard output must begin with the expected text and be empty exactly when none is
        // expected.
        QCOMPARE(printed.left(out.size()), out);
        QVERIFY2(complained.contains(err), qPrintable(complained));
        QCOMPARE(printed.isEmpty(), out.isEmpty());
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
