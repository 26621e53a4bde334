#include "core/appconfig.h"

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

    void faultsNameTheFileAndTheKey_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("missing key") << replaceLine("signing_key", "") << "signing_key";
        QTest::newRow("empty value") << replaceLine("support_email", "support_email =") << "support_email";
        QTest::newRow("plain http service")
            << replaceLine("service_base_url", "service_base_url = http://example.com/api/lumivex/v1")
            << "service_base_url";
        QTest::newRow("short pin") << replaceLine("pinned_key_hash", "pinned_key_hash = abc=")
                                   << "pinned_key_hash";
        QTest::newRow("uppercase signing key")
            << replaceLine("signing_key",
                           "signing_key = 3F9A1C7E5B2D4086A1E7C3B5D9F20486E1A3C5B7D9F1E2A4C6B8D0F2E4A6C8B0")
            << "signing_key";
        QTest::newRow("listing with letters")
            << replaceLine("app_store_id", "app_store_id = id12") << "app_store_id";
        QTest::newRow("host with a path")
            << replaceLine("documents_host", "documents_host = docs.example.com/x") << "documents_host";
        QTest::newRow("unknown key") << validText() + "colour = blue\n"
                                     << "colour";
        QTest::newRow("twice") << validText() + "app_store_id = 2\n"
                               << "app_store_id";
        QTest::newRow("no equals sign") << validText() + "just words\n"
                                        << "";
    }
    void faultsNameTheFileAndTheKey()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        AppConfig::Error error;
        QVERIFY(!AppConfig::parse(text, "/etc/lumivex.conf", &error).has_value());
        QCOMPARE(error.key, key);
        QCOMPARE(error.file, QStringLiteral("/etc/lumivex.conf"));
        QVERIFY(error.message.contains("/etc/lumivex.conf"));
        if (!key.isEmpty())
            QVERIFY(error.message.contains(key));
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
        process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildMode)});
        QVERIFY(process.waitForFinished(60000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0, qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("went on")), qPrintable(output));
        QVERIFY2(errors.contains(QStringLiteral("No configuration is loaded")), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("lumivex.conf")), qPrintable(errors));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildMode) == 0)
        return useTheConfigurationUnloaded();
    QCoreApplication app(argc, argv);
    TestAppConfig test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_appconfig.moc"
