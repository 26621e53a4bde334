// The stand-in service itself: its ready line and pin, its checks of the identity headers,
// and the documents it serves for the remote configuration and the store lookup.

#include "services/multipartform.h"
#include "services/networkmanager.h"
#include "support/devservice.h"
#include "support/opensslcheck.h"
#include "support/testsupport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTest>
#include <QUuid>

namespace {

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
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    request.setSslConfiguration(ssl);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = access.sendCustomRequest(request, method, body);
    QDeadlineTimer deadline(30'000);
    while (!reply->isFinished() && !deadline.hasExpired())
        QTest::qWait(10);
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return answer;
}

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QSslCertificate certificateIn(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QSslCertificate(file.readAll());
}

} // namespace

class TestDevService : public QObject {
    Q_OBJECT
private slots:
    void helpDescribesTheReadyLine();
    void keyAndPinSurviveRestarts_data();
    void keyAndPinSurviveRestarts();
    void identityChecks_data();
    void identityChecks();
    void documentsComeFromTheirFiles();
};

void TestDevService::helpDescribesTheReadyLine()
{
    QProcess process;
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
    QTemporaryDir state;
    DevService::Options options;
    options.keyType = keyType;
    options.stateFolder = state.path();

    DevService service;
    QVERIFY2(service.start(options), qPrintable(service.errorString()));
    const QString pin = service.pin();
    QCOMPARE(pin, OpenSslCheck::keyPin(certificateIn(QDir(state.path()).filePath(keyType + "-cert.pem"))));
    QCOMPARE(service.secondPin(), OpenSslCheck::keyPin(certificateIn(
                                      QDir(state.path()).filePath("second-" + keyType + "-cert.pem"))));
    QVERIFY(service.secondPin() != pin);
    QCOMPARE(QFileInfo(QDir(state.path()).filePath(keyType + "-key.pem")).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());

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
    QTest::newRow("all well") << "" << 200 << "";
    QTest::newRow("stale time") << "stale" << 401 << "Stale request time.";
    QTest::newRow("bad signature") << "signature" << 401 << "Invalid signature.";
    QTest::newRow("missing message id") << "missing" << 401 << "Missing header X-Message-ID.";
    QTest::newRow("other platform") << "platform" << 401 << "Unknown platform.";
    QTest::newRow("form parts out of order")
        << "form" << 400 << "Expected the parts image, push_token, mode, output_format.";
    // The app sends 64-bit style numbers.
    QTest::newRow("mode past 32 bits") << "mode 4294967296" << 200 << "";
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
    qint64 time = QDateTime::currentMSecsSinceEpoch();
    if (fault == QLatin1String("stale"))
        time -= 10 * 60 * 1000;
    const QString timeText = QString::number(time);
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
    if (fault != QLatin1String("missing"))
        headers.append({"X-Message-ID", messageId.toLatin1()});

    MultipartForm form;
    if (fault == QLatin1String("form")) {
        form.append("3", "mode");
        form.append("\xff\xd8", "image", "image.jpg", "image/jpeg");
    } else if (fault.startsWith(QLatin1String("mode "))) {
        form.append("\xff\xd8", "image", "image.jpg", "image/jpeg");
        form.append({}, "push_token");
        form.append(fault.mid(5).toLatin1(), "mode");
        form.append("jpeg", "output_format");
    } else {
        NetworkManager::appendGenerateForm(form, true, "\xff\xd8", QString(), 3);
    }
    headers.append({"Content-Type", form.contentType()});

    const Answer answer =
        exchange(QUrl(service.serviceBaseUrl().toString() + "/generate"), headers, "POST", form.encode());
    QCOMPARE(answer.status, status);
    const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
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
    QCOMPARE(found.value("resultCount").toInt(), 1);

    QFile file(service.remoteConfigPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"show_maintenance_mode": "true"})");
    file.close();
    QCOMPARE(exchange(remoteConfig).body, QByteArray(R"({"show_maintenance_mode": "true"})"));

    service.setSwitches({{"remote_config", QJsonObject{{"status", 503}, {"body", "{\"broken"}}}});
    const Answer broken = exchange(remoteConfig);
    QCOMPARE(broken.status, 503);
    QCOMPARE(broken.body, QByteArray("{\"broken"));
    QCOMPARE(exchange(lookup).status, 200); // switches are per endpoint
}

QTEST_GUILESS_MAIN(TestDevService)
#include "tst_devservice.moc"
