#include "core/appconfig.h"
#include "support/testprogram.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <sys/resource.h>

namespace {

const char* const kChildMode = "--use-the-configuration-unloaded";

// A program that asks for the configuration without loading one first, and would say so
// if it went on.
int useTheConfigurationUnloaded()
{
    const AppConfig& config = AppConfig::current();
    std::printf("went on with the service at \"%s\"\n", qPrintable(config.serviceBaseUrl.toString()));
    return 0;
}

QByteArray validText()
{
    return "# development configuration\n"
           "service_base_url = https://127.0.0.1:8443/api/lumivex/v1\n"
           "pinned_key_hash = 47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=\n"
           "signing_key = 3f9a1c7e5b2d4086a1e7c3b5d9f20486e1a3c5b7d9f1e2a4c6b8d0f2e4a6c8b0\n"
           "attribution_app_token = abcdef123456\n"
           "app_store_id = 1000000001\n"
           "rating_store_id = 1000000002\n"
           "\n"
           "store_web_host = apps.example.com\n"
           "store_app_host = itunes.example.com\n"
           "documents_host = docs.example.com\n"
           "support_email = support@example.com\n"
           "remote_config_url = https://127.0.0.1:8443/remote-config\n"
           "store_lookup_url = https://127.0.0.1:8443/lookup\n";
}

QByteArray replaceLine(const QByteArray& key, const QByteArray& line)
{
    QList<QByteArray> lines = validText().split('\n');
    for (QByteArray& existing : lines) {
        if (existing.startsWith(key + " ="))
            existing = line;
    }
    return lines.join('\n');
}

} // namespace

class TestAppConfig : public QObject {
    Q_OBJECT

private slots:
    void aCompleteFileGivesEveryValue()
    {
        AppConfig::Error error;
        const auto config = AppConfig::parse(validText(), "dev.conf", &error);
        QVERIFY2(config.has_value(), qPrintable(error.message));
        QCOMPARE(config->serviceBaseUrl, QUrl("https://127.0.0.1:8443/api/lumivex/v1"));
        QCOMPARE(config->pinnedKeyHash, QStringLiteral("47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="));
        QCOMPARE(config->signingKey.size(), 64);
        QCOMPARE(config->appStoreId, QStringLiteral("1000000001"));
        QCOMPARE(config->supportEmail, QStringLiteral("support@example.com"));
        QCOMPARE(config->storeLookupUrl, QUrl("https://127.0.0.1:8443/lookup"));
    }

    void faultsNameTheFileTheKeyAndTheLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("line"); // 0: not in the file
        QTest::newRow("missing key") << replaceLine("signing_key", "") << "signing_key" << 0;
        QTest::newRow("empty value") << replaceLine("support_email", "support_email =") << "support_email"
                                     << 12;
        QTest::newRow("plain http service")
            << replaceLine("service_base_url", "service_base_url = http://example.com/api/lumivex/v1")
            << "service_base_url" << 2;
        QTest::newRow("short pin") << replaceLine("pinned_key_hash", "pinned_key_hash = abc=")
                                   << "pinned_key_hash" << 3;
        QTest::newRow("uppercase signing key")
            << replaceLine("signing_key",
                           "signing_key = 3F9A1C7E5B2D4086A1E7C3B5D9F20486E1A3C5B7D9F1E2A4C6B8D0F2E4A6C8B0")
            << "signing_key" << 4;
        QTest::newRow("listing with letters")
            << replaceLine("app_store_id", "app_store_id = id12") << "app_store_id" << 6;
        QTest::newRow("host with a path")
            << replaceLine("documents_host", "documents_host = docs.example.com/x") << "documents_host" << 11;
        QTest::newRow("unknown key") << validText() + "colour = blue\n"
                                     << "colour" << 15;
        QTest::newRow("twice") << validText() + "app_store_id = 2\n"
                               << "app_store_id" << 15;
        QTest::newRow("no equals sign") << validText() + "just words\n"
                                        << "" << 15;

        // Every request's address is the service address with a path appended: the address
        // is the host, the port and the service's path, nothing more.
        const std::pair<const char*, const char*> serviceAddresses[] = {
            {"another path", "https://example.com/api/lumivex/v2"},
            {"no path", "https://example.com"},
            {"the root", "https://example.com/"},
            {"a request's path", "https://example.com/api/lumivex/v1/generate"},
            {"two trailing slashes", "https://example.com/api/lumivex/v1//"},
            {"an escaped slash", "https://example.com/api/lumivex%2Fv1"},
            {"a query", "https://example.com/api/lumivex/v1?key=1"},
            {"an empty query", "https://example.com/api/lumivex/v1?"},
            {"a fragment", "https://example.com/api/lumivex/v1#top"},
            {"an empty fragment", "https://example.com/api/lumivex/v1#"},
            {"a user and password", "https://me:secret@example.com/api/lumivex/v1"},
        };
        for (const auto& [what, value] : serviceAddresses)
            QTest::addRow("service: %s", what)
                << replaceLine("service_base_url", QByteArray("service_base_url = ") + value)
                << "service_base_url" << 2;
    }
    void faultsNameTheFileTheKeyAndTheLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(int, line);
        AppConfig::Error error;
        QVERIFY(!AppConfig::parse(text, "/etc/lumivex.conf", &error).has_value());
        QCOMPARE(error.key, key);
        QCOMPARE(error.file, QStringLiteral("/etc/lumivex.conf"));
        QCOMPARE(error.line, line);
        QVERIFY2(error.message.startsWith("Configuration file /etc/lumivex.conf: "),
                 qPrintable(error.message));
        if (!key.isEmpty())
            QVERIFY2(error.message.contains("\"" + key + "\""), qPrintable(error.message));
        if (line > 0)
            QVERIFY2(error.message.contains(QStringLiteral("line %1 ").arg(line)), qPrintable(error.message));
    }

    // The service address as the requests are made from it: one trailing slash is dropped,
    // so that no request path starts with two; host and port are kept.
    void theServiceAddressIsTheHostAndTheServicePath_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QUrl>("expected");
        QTest::newRow("as it should be")
            << QByteArray("https://example.com/api/lumivex/v1") << QUrl("https://example.com/api/lumivex/v1");
        QTest::newRow("a trailing slash") << QByteArray("https://example.com:8443/api/lumivex/v1/")
                                          << QUrl("https://example.com:8443/api/lumivex/v1");
        QTest::newRow("scheme and host in capitals")
            << QByteArray("HTTPS://Example.COM/api/lumivex/v1") << QUrl("https://example.com/api/lumivex/v1");
    }
    void theServiceAddressIsTheHostAndTheServicePath()
    {
        QFETCH(QByteArray, value);
        QFETCH(QUrl, expected);
        AppConfig::Error error;
        const auto config = AppConfig::parse(replaceLine("service_base_url", "service_base_url = " + value),
                                             "a.conf", &error);
        QVERIFY2(config.has_value(), qPrintable(error.message));
        QCOMPARE(config->serviceBaseUrl, expected);
        QCOMPARE(config->serviceBaseUrl.toString(QUrl::FullyEncoded), expected.toString(QUrl::FullyEncoded));
    }

    void aMissingFileIsAClearError()
    {
        QTemporaryDir dir;
        AppConfig::Error error;
        QVERIFY(!AppConfig::load(dir.filePath("none.conf"), &error).has_value());
        QVERIFY(error.message.contains("none.conf"));
        QVERIFY(error.message.contains("does not exist"));
    }

    void thePathComesFromTheArgumentsThenTheEnvironment()
    {
        qputenv("LUMIVEX_CONFIG", "/from/environment.conf");
        QCOMPARE(AppConfig::resolvePath({"lumivex", "--config", "/from/args.conf"}),
                 QStringLiteral("/from/args.conf"));
        QCOMPARE(AppConfig::resolvePath({"lumivex", "--config=/eq.conf"}), QStringLiteral("/eq.conf"));
        QCOMPARE(AppConfig::resolvePath({"lumivex"}), QStringLiteral("/from/environment.conf"));
        qunsetenv("LUMIVEX_CONFIG");
        QVERIFY(AppConfig::resolvePath({"lumivex"}).endsWith("/lumivex.conf"));
    }

    // Reaching the configuration before it is loaded stops the process with a message that
    // names the cause, in every build: it never goes on with empty addresses and keys.
    void withoutAConfigurationTheProcessStopsAndSaysWhy()
    {
        QProcess process;
        // It ends by abort(): no core file for it.
        process.setChildProcessModifier([] {
            const rlimit none{0, 0};
            setrlimit(RLIMIT_CORE, &none);
        });
        process.start(QCoreApplication::applicationFilePath(),
                      TestProgram::childArguments({QString::fromLatin1(kChildMode)}));
        QVERIFY(process.waitForFinished(60000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0, qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("went on")), qPrintable(output));
        QVERIFY2(errors.contains(QStringLiteral("No configuration is loaded")), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("lumivex.conf")), qPrintable(errors));
    }
};

static int appConfigMain(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildMode) == 0)
        return useTheConfigurationUnloaded();
    QCoreApplication app(argc, argv);
    TestAppConfig test;
    return QTest::qExec(&test, argc, argv);
}

LUMIVEX_TEST_PROGRAM(appConfigMain)

#include "tst_appconfig.moc"
