/*
 * Tests the remote-configuration client against a scripted transport. ScriptedRemoteConfig pairs a
 * client with a transport whose queued answers, added by succeedAfter or answerAfter, serve
 * successive fetches in order; fetchAndWait starts a fetch and spins until its completion runs.
 * Fetched values stay invisible until activate(). Activation replaces the whole active set and
 * writes it to the store file, which a new client reads when it starts. The remaining tests cover
 * the text-to-bool rules, error texts for bad answers, cache expiry and the optional pin key in
 * the app's configuration.
 */
#include "core/mainqueue.h"
#include "platform/remoteconfigclient.h"
#include "support/scriptedremoteconfig.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestRemoteConfigClient : public QObject {
    Q_OBJECT

private slots:
    void textToBool_data();
    void textToBool();
    void malformedDocumentsAreFetchErrors_data();
    void malformedDocumentsAreFetchErrors();
    void fetchedValuesWaitForActivation();
    void completionNeverRunsInsideTheCall();
    void activeValuesSurviveARestart();
    void unreadableStoredValuesStartEmpty();
    void aFullDiskKeepsTheStoredValues();
    void cacheExpirationSparesTheServer();
    void pinKeyInConfiguration_data();
    void pinKeyInConfiguration();
};

void TestRemoteConfigClient::textToBool_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("YES") << "YES" << true;
    QTest::newRow("T only") << "T" << true;
    // The rows fix this rule: leading whitespace is skipped, then at most one sign, then leading
    // zeros. The next character decides: any digit from 1 to 9, or t, T, y or Y, means true. So "
    // 2x" and "-0009" are true.
    QTest::newRow("space then digit then junk") << " 2x" << true;
    QTest::newRow("tab and newline before y") << "\t\ny" << true;
    QTest::newRow("sign and zeros then 9") << "-0009" << true;
    QTest::newRow("plus then t") << "+t" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("no") << "no" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
    // Here the character after the zeros is '.', which decides false. Likewise "+-1" meets a
    // second sign, "on" starts with 'o', and "000", "+" and whitespace-only text run out of
    // characters.
    QTest::newRow("0.5 stops at the point") << "0.5" << false;
    QTest::newRow("zeros only") << "000" << false;
    QTest::newRow("sign only") << "+" << false;
    QTest::newRow("two signs") << "+-1" << false;
    QTest::newRow("on is not true") << "on" << false;
    QTest::newRow("spaces only") << "   " << false;
}

void TestRemoteConfigClient::textToBool()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(RemoteConfigValue(text).boolValue(), expected);
}

void TestRemoteConfigClient::malformedDocumentsAreFetchErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("not JSON") << 200 << QByteArray("{\"a\": ") << "not valid JSON";
    // An empty body counts as invalid JSON, not as an empty object.
    QTest::newRow("empty body") << 200 << QByteArray() << "not valid JSON";
    QTest::newRow("array") << 200 << QByteArray("[\"a\"]") << "not a JSON object";
    // A member that is not a string fails the whole document, and the error names its key, here
    // "n", even though "ok" is valid.
    QTest::newRow("number member") << 200 << QByteArray(R"({"ok": "1", "n": 5})") << "\"n\" is not a text";
    QTest::newRow("null member") << 200 << QByteArray(R"({"n": null})") << "\"n\" is not a text";
    QTest::newRow("server error") << 500 << QByteArray(R"({"a": "b"})") << "HTTP status 500";
    QTest::newRow("not found") << 404 << QByteArray() << "HTTP status 404";
    // Every status other than success is an error with its code, whatever the body holds,
    // including 304.
    QTest::newRow("redirect left over") << 304 << QByteArray() << "HTTP status 304";
}

// A bad answer is an error with a description and leaves the active values alone, also
// those fetched earlier and still waiting for activation.
void TestRemoteConfigClient::malformedDocumentsAreFetchErrors()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, errorPart);

    ScriptedRemoteConfig remote;
    // The first answer is fetched and activated, and the second is fetched but left waiting, so
    // the failure below can be checked against both.
    remote.transport->succeedAfter(0, {{"a", "active"}});
    QCOMPARE(fetchAndWait(*remote.client).status, RemoteConfigFetchStatus::Success);
    remote.client->activate();
    remote.transport->succeedAfter(0, {{"a", "waiting"}});
    QCOMPARE(fetchAndWait(*remote.client).status, RemoteConfigFetchStatus::Success);

    remote.transport->answerAfter(0, status, body);
    const FetchOutcome result = fetchAndWait(*remote.client);
    QCOMPARE(result.status, RemoteConfigFetchStatus::Failure);
    QVERIFY(result.error);
    QVERIFY2(result.error->contains(errorPart), qPrintable(*result.error));
    QCOMPARE(remote.client->lastFetchStatus(), RemoteConfigFetchStatus::Failure);
    // The failed fetch did not change the active value.
    QCOMPARE(remote.client->value("a").stringValue(), QString("active"));

    remote.client->activate();
    // The value fetched before the failure is still pending and becomes active now.
    QCOMPARE(remote.client->value("a").stringValue(), QString("waiting"));
}

void TestRemoteConfigClient::fetchedValuesWaitForActivation()
{
    ScriptedRemoteConfig remote;
    QCOMPARE(remote.client->lastFetchStatus(), RemoteConfigFetchStatus::NoFetchYet);
    remote.transport->succeedAfter(0, {{"show_maintenance_mode", "true"}, {"name", "Ghibli"}});

    const FetchOutcome result = fetchAndWait(*remote.client);
    QCOMPARE(result.status, RemoteConfigFetchStatus::Success);
    QVERIFY(!result.error);
    // The completion is delivered on the main thread.
    QVERIFY(result.onMainThread);
    // Fetched but not yet activated: reads still see nothing, and a missing key reads as an empty
    // string and false.
    QCOMPARE(remote.client->value("name").stringValue(), QString());
    QVERIFY(!remote.client->value("show_maintenance_mode").boolValue());

    remote.client->activate();
    // operator[] reads the same active values as value().
    QCOMPARE((*remote.client)["name"].stringValue(), QString("Ghibli"));
    QVERIFY(remote.client->value("show_maintenance_mode").boolValue());
    QCOMPARE(remote.client->value("missing").stringValue(), QString());
    QVERIFY(!remote.client->value("missing").boolValue());

    // A second activation with nothing new keeps what is active.
    remote.client->activate();
    QCOMPARE(remote.client->value("name").stringValue(), QString("Ghibli"));

    // Keys absent from a later document are gone after its activation.
    remote.transport->succeedAfter(0, {{"other", "x"}});
    // A key missing from the new document is gone after activation, so activation replaces the
    // active set rather than merging into it.
    QVERIFY(fetchAndWait(*remote.client).done);
    remote.client->activate();
    QCOMPARE(remote.client->value("name").stringValue(), QString());
    QCOMPARE(remote.client->value("other").stringValue(), QString("x"));
}

void TestRemoteConfigClient::completionNeverRunsInsideTheCall()
{
    ScriptedRemoteConfig remote;
    remote.transport->succeedAfter(0, {});
    bool called = false;
    remote.client->fetch(0, [&](RemoteConfigFetchStatus, std::optional<QString>) { called = true; });
    QVERIFY(!called);
    QTRY_VERIFY(called);
    // A single fetch sends exactly one request to the transport.
    QCOMPARE(remote.transport->requestCount(), 1);
}

void TestRemoteConfigClient::activeValuesSurviveARestart()
{
    QTemporaryDir dir;
    // The store file sits in a folder that does not exist yet, so writing it must create the
    // folder.
    const QString path = dir.filePath("nested/remoteconfig.json");
    {
        ScriptedRemoteConfig remote(path);
        remote.transport->succeedAfter(0, {{"filter_options", "[]"}, {"quote", "\"é\""}});
        QVERIFY(fetchAndWait(*remote.client).done);
        QVERIFY(!QFile::exists(path)); // fetched only: nothing active to keep yet
        remote.client->activate();
        QVERIFY(QFile::exists(path));
    }
    ScriptedRemoteConfig restarted(path);
    QCOMPARE(restarted.client->value("filter_options").stringValue(), QString("[]"));
    QCOMPARE(restarted.client->value("quote").stringValue(), QString("\"é\""));
    // The restarted client is served entirely from the file and makes no request.
    QCOMPARE(restarted.transport->requestCount(), 0);
}

void TestRemoteConfigClient::unreadableStoredValuesStartEmpty()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("remoteconfig.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The JSON is truncated, so the stored file cannot be parsed.
    file.write("{\"a\": \"b\""); // cut short
    file.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Stored remote configuration ignored"));
    ScriptedRemoteConfig remote(path);
    QCOMPARE(remote.client->value("a").stringValue(), QString());

    // The next activation replaces the broken file.
    remote.transport->succeedAfter(0, {{"a", "fresh"}});
    QVERIFY(fetchAndWait(*remote.client).done);
    remote.client->activate();
    ScriptedRemoteConfig restarted(path);
    QCOMPARE(restarted.client->value("a").stringValue(), QString("fresh"));
}

// A full disk: the activated values stay in effect from memory, the file keeps the values
// activated before, the failure is said once, and a later activation with room writes.
void TestRemoteConfigClient::aFullDiskKeepsTheStoredValues()
{
    SmallFileSystem disk;
    if (!disk.isValid())
        QSKIP("Mounting a small file system needs root");
    ConsoleCapture console;
    const QString path = disk.filePath("remoteconfig.json");
    ScriptedRemoteConfig remote(path);
    remote.transport->succeedAfter(0, {{"show_maintenance_mode", "false"}});
    QVERIFY(fetchAndWait(*remote.client).done);
    remote.client->activate();
    // Values activated before this point were written while there was room; from here every write
    // fails.
    disk.fill();
    for (const char* text : {"true", "yes"}) {
        remote.transport->succeedAfter(
            0, {{"show_maintenance_mode", text}, {"filter_options", QString(9000, 'x')}});
        QVERIFY(fetchAndWait(*remote.client).done);
        remote.client->activate();
        // In memory the newly activated value takes effect even though it could not be saved.
        QCOMPARE(remote.client->value("show_maintenance_mode").stringValue(), QString::fromLatin1(text));
    }
    // Two writes failed, but exactly one console line reports the failure.
    QCOMPARE(console.lines().size(), 1);
    // A new client on the same file sees "false", the last value that was written successfully.
    QCOMPARE(ScriptedRemoteConfig(path).client->value("show_maintenance_mode").stringValue(),
             QString("false"));

    disk.makeRoom();
    remote.transport->succeedAfter(0, {{"show_maintenance_mode", "1"}});
    QVERIFY(fetchAndWait(*remote.client).done);
    remote.client->activate();
    // Once there is room again, the next activation writes the file.
    QCOMPARE(ScriptedRemoteConfig(path).client->value("show_maintenance_mode").stringValue(), QString("1"));
}

void TestRemoteConfigClient::cacheExpirationSparesTheServer()
{
    ScriptedRemoteConfig remote;
    remote.transport->succeedAfter(0, {{"a", "1"}});
    remote.transport->succeedAfter(0, {{"a", "2"}});
    // The second argument is the cache expiration in seconds; with 0 the first queued answer is
    // fetched.
    QVERIFY(fetchAndWait(*remote.client, 0).done);
    QCOMPARE(remote.transport->requestCount(), 1);

    // Within an hour of a successful fetch: answered from what was fetched.
    const FetchOutcome cached = fetchAndWait(*remote.client, 3600);
    QCOMPARE(cached.status, RemoteConfigFetchStatus::Success);
    QCOMPARE(remote.transport->requestCount(), 1);

    // Expiration 0 always asks.
    QVERIFY(fetchAndWait(*remote.client, 0).done);
    QCOMPARE(remote.transport->requestCount(), 2);
    remote.client->activate();
    QCOMPARE(remote.client->value("a").stringValue(), QString("2"));
}

void TestRemoteConfigClient::pinKeyInConfiguration_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("pin");
    QTest::newRow("absent") << "" << true << "";
    // The pin is 43 characters followed by '='; without the line the configuration is still valid
    // and the pin is empty.
    QTest::newRow("a pin") << "remote_config_pinned_key_hash = " + QString(43, 'A') + "=" << true
                           << QString(43, 'A') + "=";
    // A value that is not pin-shaped makes the whole configuration invalid.
    QTest::newRow("not a pin") << "remote_config_pinned_key_hash = abc" << false << "";
}

// The pin for the remote-configuration server is optional and checked like the service's.
void TestRemoteConfigClient::pinKeyInConfiguration()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    QFETCH(QString, pin);
    // Every other key holds a valid value, so only the appended line decides whether parsing
    // succeeds.
    const QByteArray text = "service_base_url = https://127.0.0.1:1/api/lumivex/v1\n"
                            "pinned_key_hash = " +
                            QByteArray(43, 'B') +
                            "=\n"
                            "signing_key = " +
                            QByteArray(64, 'a') +
                            "\n"
                            "attribution_app_token = abcdefabcdef\n"
                            "app_store_id = 1\nrating_store_id = 2\n"
                            "store_web_host = store.example\nstore_app_host = app.example\n"
                            "documents_host = docs.example\nsupport_email = help@lumivex.example\n"
                            "remote_config_url = https://127.0.0.1:1/remote-config\n"
                            "store_lookup_url = https://127.0.0.1:1/lookup\n" +
                            line.toUtf8() + "\n";
    AppConfig::Error error;
    // parse returns an empty optional on failure and fills the error, whose key names the
    // offending setting.
    const auto config = AppConfig::parse(text, "test.conf", &error);
    QCOMPARE(config.has_value(), valid);
    if (config)
        QCOMPARE(config->remoteConfigPinnedKeyHash, pin);
    else
        QCOMPARE(error.key, QString("remote_config_pinned_key_hash"));
}

LUMIVEX_TEST_GUILESS_MAIN(TestRemoteConfigClient)
#include "tst_remoteconfigclient.moc"
