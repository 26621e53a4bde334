// The stand-in service itself: its ready line and pin, its checks of the identity headers,
// and the documents it serves for the remote configuration and the store lookup.

#include "../../tools/devservice/formparser.h"
#include "core/multipartform.h"
#include "services/networkmanager.h"
#include "support/devservice.h"
#include "support/opensslcheck.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// devServiceMain compares argv[1] with this switch and runs startStandInThenEnd only when exactly
// one more argument follows it, which becomes `how`.
const char startThenEndSwitch[] = "--start-stand-in-then";

// A test process in miniature that starts a stand-in, says its process number and then
// ends as `how` says: "abort", "exit-without-cleanup", or "wait" (to be killed).
int startStandInThenEnd(int argc, char** argv, const char* how)
{
    QCoreApplication app(argc, argv);
    auto* service = new DevService; // never deleted: no destructor stops it
    if (!service->start())
        return 2;
    std::printf("stand-in %lld\n", static_cast<long long>(service->processId()));
    std::fflush(stdout);
    // abort raises SIGABRT, so the process dies by a signal and skips atexit handlers and static
    // destructors.
    if (std::strcmp(how, "abort") == 0)
        std::abort();
    // _exit ends at once with status 3, skipping atexit handlers and stdio flushing, unlike exit.
    if (std::strcmp(how, "exit-without-cleanup") == 0)
        ::_exit(3);
    // pause sleeps until a signal arrives. The loop keeps the process waiting until the parent
    // kills it, as the "killed" row does.
    while (true)
        ::pause();
}

// Running, and not a zombie waiting to be reaped.
bool isAlive(qint64 pid)
{
    // The Linux per-process stat file. If it cannot be opened, the process counts as gone.
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = status.readAll();
    // The command name sits in parentheses and may itself hold ')' or spaces, so the last ')' is
    // taken. The state letter is two bytes after it, past one space: "812 (devservice) Z 1 ..."
    // gives 'Z'.
    const qsizetype afterName = text.lastIndexOf(')');
    // afterName > 0 also fails for an empty read, where lastIndexOf returns -1.
    return afterName > 0 && text.mid(afterName + 2, 1) != "Z";
}

// status stays 0 when the reply carries no HTTP status, as after a connection error or when the
// deadline passed first.
struct Answer {
    int status = 0;
    QByteArray body;
};

// A plain HTTPS exchange with the service, its certificate taken on trust.
Answer exchange(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers = {},
                const QByteArray& method = "GET", const QByteArray& body = {})
{
    QNetworkAccessManager access;
    QNetworkRequest request(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // With VerifyNone the service's certificate is not checked, so the exchange reaches it
    // whatever key it generated.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    request.setSslConfiguration(ssl);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // sendCustomRequest takes any verb: "GET" by default, or "POST" with the encoded form for
    // /generate.
    QNetworkReply* reply = access.sendCustomRequest(request, method, body);
    QDeadlineTimer deadline(30'000);
    // qWait runs the event loop so the reply can progress. After 30 seconds the answer is built
    // from whatever the unfinished reply holds.
    while (!reply->isFinished() && !deadline.hasExpired())
        QTest::qWait(10);
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return answer;
}

QString uuid()
{
    // 36 characters: upper-case hex in five dash-separated groups, without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QSslCertificate certificateIn(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // The constructor's default encoding is PEM, which matches the .pem files the service writes.
    return QSslCertificate(file.readAll());
}

} // namespace

// QTest runs the private slots in declaration order. Each _data slot fills the rows that the slot
// of the same name runs once per row.
class TestDevService : public QObject {
    Q_OBJECT
private slots:
    void helpDescribesTheReadyLine();
    void keyAndPinSurviveRestarts_data();
    void keyAndPinSurviveRestarts();
    void identityChecks_data();
    void identityChecks();
    void documentsComeFromTheirFiles();
    void formPartsAreReadAsFramed_data();
    void formPartsAreReadAsFramed();
    void theStandInEndsWithItsTestProcess_data();
    void theStandInEndsWithItsTestProcess();
};

void TestDevService::helpDescribesTheReadyLine()
{
    QProcess process;
    // LUMIVEX_DEVSERVICE_PATH is fixed at build time. The help must exit with 0 and mention the
    // ready line's format and the --pending-polls option.
    process.start(QStringLiteral(LUMIVEX_DEVSERVICE_PATH), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(30'000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray help = process.readAllStandardOutput();
    QVERIFY(help.contains("devservice-ready port=<port> pin=<pin>"));
    QVERIFY(help.contains("--pending-polls"));
}

void TestDevService::keyAndPinSurviveRestarts_data()
{
    DevService::addKeyTypeRows();
}

void TestDevService::keyAndPinSurviveRestarts()
{
    QFETCH(QString, keyType);
    // A fresh folder for each row, removed when the row ends. The service keeps its key and
    // certificate files there, named after the key type.
    QTemporaryDir state;
    DevService::Options options;
    options.keyType = keyType;
    options.stateFolder = state.path();

    DevService service;
    QVERIFY2(service.start(options), qPrintable(service.errorString()));
    const QString pin = service.pin();
    // The reported pin must equal the one computed from the certificate file "<keyType>-cert.pem"
    // written to the state folder.
    QCOMPARE(pin, OpenSslCheck::keyPin(certificateIn(QDir(state.path()).filePath(keyType + "-cert.pem"))));
    QCOMPARE(service.secondPin(), OpenSslCheck::keyPin(certificateIn(
                                      QDir(state.path()).filePath("second-" + keyType + "-cert.pem"))));
    // The second certificate must not share the first one's key, since equal keys would give equal
    // pins.
    QVERIFY(service.secondPin() != pin);
    // Masking with both read bits and comparing with empty permissions requires that neither group
    // nor others can read the private key.
    QCOMPARE(QFileInfo(QDir(state.path()).filePath(keyType + "-key.pem")).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());

    // Restarting on the same state folder must reuse the stored key, so the pin is unchanged, and
    // the service must be listening on a port again.
    service.stop();
    QVERIFY2(service.start(options), qPrintable(service.errorString()));
    QCOMPARE(service.pin(), pin);
    QVERIFY(service.port() != 0);
}

void TestDevService::identityChecks_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // fault selects what the request breaks. An empty fault means a well-formed request, expected
    // to get 200 and a job id; error is then unused.
    QTest::newRow("all well") << "" << 200 << "";
    QTest::newRow("stale time") << "stale" << 401 << "Stale request time.";
    QTest::newRow("bad signature") << "signature" << 401 << "Invalid signature.";
    QTest::newRow("missing message id") << "missing" << 401 << "Missing header X-Message-ID.";
    QTest::newRow("other platform") << "platform" << 401 << "Unknown platform.";
    // This row sends mode before image and leaves out push_token and output_format, so the service
    // answers with the order it expects.
    QTest::newRow("form parts out of order")
        << "form" << 400 << "Expected the parts image, push_token, mode, output_format.";
    // The app sends 64-bit style numbers.
    QTest::newRow("mode past 32 bits") << "mode 4294967296" << 200 << "";
    // The values 2^63 - 1 and -2^63 are the qint64 limits. 9223372036854775808 is one past the
    // largest, so it must be refused.
    QTest::newRow("largest 64-bit mode") << "mode 9223372036854775807" << 200 << "";
    QTest::newRow("smallest 64-bit mode") << "mode -9223372036854775808" << 200 << "";
    QTest::newRow("mode past 64 bits") << "mode 9223372036854775808" << 400 << "mode is not a number.";
}

void TestDevService::identityChecks()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QString, error);
    DevService service;
    QVERIFY2(service.start(), qPrintable(service.errorString()));

    const QString deviceId = uuid();
    const QString messageId = uuid();
    // Milliseconds since the epoch. The "stale" row moves it back 10 * 60 * 1000 = 600000 ms, ten
    // minutes, which the service must refuse.
    qint64 time = QDateTime::currentMSecsSinceEpoch();
    if (fault == QLatin1String("stale"))
        time -= 10 * 60 * 1000;
    const QString timeText = QString::number(time);
    // HMAC-SHA256 in base64 over device id, message id and time text joined in that order, keyed
    // with the test configuration's signing key. It is sent as X-Request-ID.
    QString signature = OpenSslCheck::hmacSha256Base64(TestConfig::signingKey().toUtf8(),
                                                       (deviceId + messageId + timeText).toUtf8());
    if (fault == QLatin1String("signature"))
        signature = OpenSslCheck::hmacSha256Base64("another key", (deviceId + messageId + timeText).toUtf8());
    QList<QPair<QByteArray, QByteArray>> headers{
        {"X-Request-ID", signature.toLatin1()},
        {"X-Device-ID", deviceId.toLatin1()},
        {"X-Request-Time", timeText.toLatin1()},
        {"Platform", fault == QLatin1String("platform") ? "android" : "ios"},
        {"X-Country", "CH"}};
    // The "missing" row drops X-Message-ID even though its value is still part of the signed text.
    if (fault != QLatin1String("missing"))
        headers.append({"X-Message-ID", messageId.toLatin1()});

    MultipartForm form;
    if (fault == QLatin1String("form")) {
        form.append("3", "mode");
        form.append("\xff\xd8", "image", "image.jpg", "image/jpeg");
    } else if (fault.startsWith(QLatin1String("mode "))) {
        // The mode rows build the four parts by hand in the accepted order, with an empty
        // push_token, so only mode's text varies. fault.mid(5) drops "mode ", leaving e.g.
        // "4294967296".
        form.append("\xff\xd8", "image", "image.jpg", "image/jpeg");
        form.append({}, "push_token");
        form.append(fault.mid(5).toLatin1(), "mode");
        form.append("jpeg", "output_format");
    } else {
        // The remaining rows use the app's own form builder, with the same two JPEG start bytes as
        // the image.
        NetworkManager::appendGenerateForm(form, true, "\xff\xd8", QString(), 3);
    }
    // The content type carries the form's boundary, which the service needs in order to split the
    // parts.
    headers.append({"Content-Type", form.contentType()});

    const Answer answer =
        exchange(QUrl(service.serviceBaseUrl().toString() + "/generate"), headers, "POST", form.encode());
    QCOMPARE(answer.status, status);
    const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
    // A 200 answer must carry a non-empty job_id. Any other status must carry exactly the expected
    // text in "error".
    if (status == 200)
        QVERIFY(!body.value("job_id").toString().isEmpty());
    else
        QCOMPARE(body.value("error").toString(), error);
}

void TestDevService::documentsComeFromTheirFiles()
{
    DevService service;
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    const QUrl remoteConfig(service.baseUrl().toString() + "/remote-config");
    const QUrl lookup(service.baseUrl().toString() + "/lookup?bundleId=co.brimwell.lumivex");

    QCOMPARE(exchange(remoteConfig).status, 200);
    const QJsonObject found = QJsonDocument::fromJson(exchange(lookup).body).object();
    // The default lookup document holds exactly one result.
    QCOMPARE(found.value("resultCount").toInt(), 1);

    // Rewriting the file while the service runs must change the very next answer, with no restart.
    QFile file(service.remoteConfigPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"show_maintenance_mode": "true"})");
    file.close();
    QCOMPARE(exchange(remoteConfig).body, QByteArray(R"({"show_maintenance_mode": "true"})"));

    // The switch replaces this endpoint's answer with the given status and raw body, here JSON cut
    // short.
    service.setSwitches({{"remote_config", QJsonObject{{"status", 503}, {"body", "{\"broken"}}}});
    const Answer broken = exchange(remoteConfig);
    QCOMPARE(broken.status, 503);
    QCOMPARE(broken.body, QByteArray("{\"broken"));
    QCOMPARE(exchange(lookup).status, 200); // switches are per endpoint
}

void TestDevService::formPartsAreReadAsFramed_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QList<QByteArray>>("contents");
    // Part headers for the boundary "B". Each row adds the blank line, the content and the
    // delimiters: "--B" between parts, "--B--" at the end.
    const QByteArray a = "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n";
    const QByteArray b = "--B\r\nContent-Disposition: form-data; name=\"b\"\r\n";
    QTest::newRow("one part") << a + "\r\nxy\r\n--B--\r\n"
                              << QList<QByteArray>{"a"} << QList<QByteArray>{"xy"};
    QTest::newRow("empty content") << a + "\r\n\r\n--B--\r\n"
                                   << QList<QByteArray>{"a"} << QList<QByteArray>{""};
    // Lines such as "--x" and "-B" inside content must stay content, since only "\r\n--B" starts a
    // delimiter.
    QTest::newRow("content of breaks and dashes")
        << a + "\r\n--x\r\n-B\r\n\r\n--B--\r\n"
        << QList<QByteArray>{"a"} << QList<QByteArray>{"--x\r\n-B\r\n"};
    // A part may end right after its header lines: the delimiter's line break is then the
    // one that would have started the content.
    QTest::newRow("headers only, then the closing delimiter")
        << a + "\r\n--B--\r\n"
        << QList<QByteArray>{"a"} << QList<QByteArray>{""};
    QTest::newRow("headers only, then the next part")
        << a + "\r\n" + b + "\r\nz\r\n--B--\r\n"
        << QList<QByteArray>{"a", "b"} << QList<QByteArray>{"", "z"};
}

void TestDevService::formPartsAreReadAsFramed()
{
    QFETCH(QByteArray, body);
    QFETCH(QList<QByteArray>, names);
    QFETCH(QList<QByteArray>, contents);
    QString error;
    // parts tests false when parsing fails, and error then says why. On success it holds the parts
    // in body order.
    const auto parts = parseForm(body, "B", &error);
    QVERIFY2(parts, qPrintable(error));
    QList<QByteArray> readNames;
    QList<QByteArray> readContents;
    for (const FormPart& part : *parts) {
        readNames.append(part.name);
        readContents.append(part.content);
    }
    QCOMPARE(readNames, names);
    QCOMPARE(readContents, contents);
}

void TestDevService::theStandInEndsWithItsTestProcess_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("abort") << "abort";
    QTest::newRow("exit without cleanup") << "exit-without-cleanup";
    QTest::newRow("killed") << "wait";
}

void TestDevService::theStandInEndsWithItsTestProcess()
{
    QFETCH(QString, how);
    QProcess test;
    // The child's stderr goes to this process's stderr. Its stdout is read here for the ready
    // line.
    test.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same executable, and devServiceMain dispatches on the switch and `how`.
    test.start(QCoreApplication::applicationFilePath(),
               TestProgram::childArguments({QString::fromLatin1(startThenEndSwitch), how}));
    QVERIFY(test.waitForStarted(10'000));
    QByteArray said;
    const QDeadlineTimer started(60'000);
    // Reads until a full line arrives, 60 seconds pass, or the child stops running. The abort and
    // _exit rows end right after the line, so the read after the loop collects anything still
    // buffered.
    while (!said.contains('\n') && !started.hasExpired() && test.state() == QProcess::Running) {
        test.waitForReadyRead(1000);
        said += test.readAllStandardOutput();
    }
    said += test.readAllStandardOutput();
    QVERIFY2(said.startsWith("stand-in "), said.constData());
    const qint64 standIn = said.mid(9).trimmed().toLongLong();
    QVERIFY(standIn > 0);
    // Whatever this test concludes, no stand-in is left behind by it.
    const auto cleanup = qScopeGuard([standIn] { ::kill(pid_t(standIn), SIGKILL); });

    // Only the "wait" row needs killing; the other two children end by themselves.
    if (how == QLatin1String("wait"))
        test.kill();
    QVERIFY(test.waitForFinished(30'000));
    const QDeadlineTimer gone(10'000);
    while (isAlive(standIn) && !gone.hasExpired())
        QTest::qWait(20);
    QVERIFY2(!isAlive(standIn), "the stand-in outlived the test process that started it");
}

static int devServiceMain(int argc, char** argv)
{
    // The child run bypasses the test runner and never reaches qExec.
    if (argc == 3 && std::strcmp(argv[1], startThenEndSwitch) == 0)
        return startStandInThenEnd(argc, argv, argv[2]);
    QCoreApplication app(argc, argv);
    TestDevService test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

LUMIVEX_TEST_PROGRAM(devServiceMain)

#include "tst_devservice.moc"
